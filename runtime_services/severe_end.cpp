// The debugging switch before a severe diagnostic's line, and the end of the process after it.
#include "platform/signals.hpp"
#include "runtime_services/severe_end.hpp"
#include "runtime_services/env_switch.hpp"
#include "runtime_services/exception_info.hpp"
#include "runtime_services/run_report.hpp"
#include "runtime_services/termination.hpp"

// Signal-safe. The first step of every severe diagnostic, before its message
// line: a severe diagnostic ends the process, so the end is claimed here, and
// a thread that finds another one ending the process parks without a word.
void for__debug_exception_step(DiagnosticCode code) {
  if (!for__claim_process_end()) platform::park_thread();
  if (code == severe_code(err_noncontinuable)) return;
  ExceptionInfo* info = for__l_excpt_info;
  if (info == nullptr || *info->reporting) return;
  if (!for_check_env_name("FOR_GENERATE_DEBUG_EXCEPTION")) return;
  // For a debugger to catch; without one, the exception handler reports the
  // exception as number 169 and ends the process.
  platform::raise_noncontinuable_exception();
}

// Signal-safe while the heap is closed or the block is absent (a processor
// exception handler closes the heap before it reports).
void for__finish_severe(DiagnosticCode code) {
  for__report_severe(code);
  ExceptionInfo* info = for__l_excpt_info;
  // The exception handler takes over: it passes the exception on.
  if (info != nullptr && *info->reporting) return;
  for__exit_handler();
  for__l_excpt_info = nullptr;
  for__release_excpt_info(info);
  // Without a debugger the breakpoint is treated as handled: the entry
  // routine is left and the process ends with status 0.
  if (for_check_env_name("FOR__IS_DEBUGGER_PRESENT")) platform::debugger_break();
  // After the termination handler: the report's line tells of a times file
  // that is complete.
  for__end_process(code);
}
