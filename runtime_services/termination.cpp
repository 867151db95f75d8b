// The termination handler, the bare stop and the exit with a status.
#include "runtime_services/termination.hpp"

#include "platform/process.hpp"
#include "platform/run_report_io.hpp"
#include "platform/signals.hpp"
#include "runtime_services/run_report.hpp"
#include "runtime_services/test_hooks.hpp"

constinit std::atomic<ExitHook> for__l_exit_hand_decl{nullptr};

namespace {

constinit std::atomic<bool> stop_in_progress{false};
constinit std::atomic<std::uint64_t> ending_thread{0};  // 0 until the end of the process is claimed

}  // namespace

// Signal-safe.
void for__declare_exit_handler(ExitHook hook) { for__l_exit_hand_decl.store(hook); }

// Signal-safe.
bool for__claim_process_end() {
  std::uint64_t self = platform::current_thread_number();
  std::uint64_t owner = 0;
  if (ending_thread.compare_exchange_strong(owner, self)) return true;
  return owner == self;
}

// Signal-safe.
void for__park_if_ending_elsewhere() {
  std::uint64_t owner = ending_thread.load();
  if (owner != 0 && owner != platform::current_thread_number()) platform::park_thread();
}

void for__exit_handler() {
  // Cleared as it is taken, so that the work is done once even when the
  // console event thread and the run's thread reach it together.
  ExitHook hook = for__l_exit_hand_decl.exchange(nullptr);
  if (hook != nullptr) hook();
}

[[noreturn]] void for_exit(std::uint32_t status) {
  if (!for__claim_process_end()) platform::park_thread();
  for__exit_handler();
  for__end_process(status);
}

// Signal-safe.
[[noreturn]] void for__end_process(std::uint32_t status) {
  for__write_run_report(platform::delivered_exit_status(status));
  platform::exit_process(status);
}

// Signal-safe once a processor exception handler has closed the heap (it is
// reached from there when a breakpoint is treated as handled without a frame).
[[noreturn]] void for_rtl_finish_() { for_exit(0); }

[[noreturn]] void for_stop_core(const char*, std::size_t, std::uint32_t) {
  if (!for__claim_process_end()) platform::park_thread();
  if (stop_in_progress.exchange(true)) for__end_process(0);
  for__exit_handler();
  for__end_process(0);
}

#if QOR_TEST_HOOKS
void for__reset_process_end_for_tests() {
  ending_thread.store(0);
  stop_in_progress.store(false);
}
#endif
