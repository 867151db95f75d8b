// The termination handler, the bare stop and the exit with a status.
#include "runtime_services/termination.hpp"

#include <atomic>

#include "platform/process.hpp"
#include "platform/signals.hpp"
#include "record_io/open_close.hpp"
#include "record_io/unit_table.hpp"
#include "runtime_services/diagnostics.hpp"

namespace {

std::atomic<bool> stop_in_progress;
std::atomic<std::uint64_t> ending_thread;  // 0 until the end of the process is claimed

const char* source_file_name() {
  const char* name = __FILE__;
  for (const char* p = name; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') name = p + 1;
  }
  return name;
}

}  // namespace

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
  // Cleared as it is tested, so that the handler works once even when the
  // console event thread and the run's thread reach it together.
  if (!for__l_exit_hand_decl.exchange(false)) return;
  for (std::int32_t number = lowest_unit; number <= highest_unit; ++number) {
    UnitSlot& slot = unit_slot(number);
    // A unit that a statement in progress holds is passed over, neither
    // closed nor released: only the console event thread meets one.
    bool expected = false;
    if (!slot.busy.compare_exchange_strong(expected, true)) continue;
    LogicalUnit* unit = slot.unit;
    if (unit == nullptr) {
      slot.busy.store(false, std::memory_order_release);
      continue;
    }
    if (unit->unit_number != number) {
      for__issue_diagnostic(severe_code(err_internal_check), 2, source_file_name(), __LINE__);
    }
    if (unit->connected) {
      unit->closing_at_termination = true;
      DiagnosticCode code = for__close_proc(unit);
      if (code != 0) {
        unit->connected = false;
        for__issue_diagnostic(code, 2, static_cast<int>(number),
                              unit->file_name != nullptr ? unit->file_name : "\"Unknown\"");
      }
    }
    for__release_lun(number);
  }
}

[[noreturn]] void for_exit(std::uint32_t status) {
  if (!for__claim_process_end()) platform::park_thread();
  for__exit_handler();
  platform::exit_process(status);
}

[[noreturn]] void for_stop_core(const char*, std::size_t, std::uint32_t) {
  if (!for__claim_process_end()) platform::park_thread();
  if (stop_in_progress.exchange(true)) platform::exit_process(0);
  for__exit_handler();
  platform::exit_process(0);
}
