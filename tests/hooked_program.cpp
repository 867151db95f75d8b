// A test-only program: the product's entry routine with faults turned on by
// its arguments, each "NAME=N":
//
//   write-fails-after=N   writes fail (no space left) once N more bytes went out
//   read-fails-after=N    reads fail (input/output error) after N more reads
//   memory-fails-from=N   memory requests of N bytes or more cannot be had
//   memory-fails-at=N     memory requests of exactly N bytes cannot be had
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

#include "extraction/run.hpp"
#include "platform/test_hooks.hpp"
#include "runtime_services/memory.hpp"
#include "runtime_services/startup.hpp"
#include "runtime_services/termination.hpp"
#include "runtime_services/test_hooks.hpp"

int main(int argc, char** argv) {
  for_rtl_init_();
  for (int i = 1; i < argc; ++i) {
    const char* equals = std::strchr(argv[i], '=');
    if (equals == nullptr) return 120;
    std::string_view name(argv[i], static_cast<std::size_t>(equals - argv[i]));
    long long value = std::strtoll(equals + 1, nullptr, 10);
    if (name == "write-fails-after") {
      platform::set_write_failure_after(value);
    } else if (name == "read-fails-after") {
      platform::set_read_failure_after(value);
    } else if (name == "memory-fails-from") {
      for__fail_vm_sizes(static_cast<std::size_t>(value), std::numeric_limits<std::size_t>::max());
    } else if (name == "memory-fails-at") {
      for__fail_vm_sizes(static_cast<std::size_t>(value), static_cast<std::size_t>(value));
    } else {
      return 121;
    }
  }
  for__run_guarded(run_extraction);
  for_rtl_finish_();
}
