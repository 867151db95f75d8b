#include "runtime_services/termination.hpp"

#include "platform/process.hpp"

void for__exit_handler() {}

[[noreturn]] void for_exit(std::uint32_t status) {
  for__exit_handler();
  platform::exit_process(status);
}

[[noreturn]] void for_stop_core(const char*, std::size_t, std::uint32_t) {
  for__exit_handler();
  platform::exit_process(0);
}
