// Processor exceptions: the diagnostic that reports each, and the switches
// that pass an exception on or hand it to a debugger.
#include <cstring>

#include "platform/signals.hpp"
#include "runtime_services/diagnostics.hpp"
#include "runtime_services/env_switch.hpp"
#include "runtime_services/exception_info.hpp"
#include "runtime_services/processor_exceptions.hpp"
#include "runtime_services/memory.hpp"
#include "runtime_services/run_report.hpp"
#include "runtime_services/termination.hpp"

namespace {

using platform::ExceptionKind;

struct ExceptionDiagnostic {
  ExceptionKind kind;
  DiagnosticCode code;
};

constexpr ExceptionDiagnostic exception_diagnostics[] = {
    {ExceptionKind::access_violation, severe_code(err_access_violation)},
    {ExceptionKind::misalignment, severe_code(err_misalignment)},
    {ExceptionKind::breakpoint, severe_code(err_breakpoint)},
    {ExceptionKind::single_step, severe_code(err_single_step)},
    {ExceptionKind::array_bounds, severe_code(err_array_bounds)},
    {ExceptionKind::float_denormal_operand, severe_code(err_denormal_operand)},
    {ExceptionKind::float_stack_check, severe_code(err_float_stack_check)},
    {ExceptionKind::integer_divide_by_zero, severe_code(err_integer_divide_by_zero)},
    {ExceptionKind::integer_overflow, severe_code(err_integer_overflow)},
    {ExceptionKind::privileged_instruction, severe_code(err_privileged_instruction)},
    {ExceptionKind::in_page_error, severe_code(err_in_page)},
    {ExceptionKind::illegal_instruction, severe_code(err_illegal_instruction)},
    {ExceptionKind::noncontinuable, severe_code(err_noncontinuable)},
    {ExceptionKind::stack_overflow, severe_code(err_stack_overflow)},
    {ExceptionKind::invalid_disposition, severe_code(err_invalid_disposition)},
    {ExceptionKind::float_inexact, severe_code(err_float_inexact)},
    {ExceptionKind::float_invalid, error_code(err_float_invalid)},
    {ExceptionKind::float_divide_by_zero, error_code(err_float_divide_by_zero)},
    {ExceptionKind::float_overflow, error_code(err_float_overflow)},
    {ExceptionKind::float_underflow, error_code(err_float_underflow)},
};

// Signal-safe.
DiagnosticCode diagnostic_for(ExceptionKind kind) {
  for (const auto& entry : exception_diagnostics) {
    if (entry.kind == kind) return entry.code;
  }
  return severe_code(err_other_exception);
}

// Signal-safe.
void mark_passed_on(ExceptionInfo* info) {
  if (info != nullptr) *info->passed_on = true;
}

// Signal-safe. Unless a handler of the program's takes the exception, the
// platform's default handling ends the process next.
void report_passed_on(const platform::ProcessorException& exception) {
  if (exception.program_handler) return;
  for__report_fault();
  for__write_run_report(platform::passed_on_exception_status(exception));
}

}  // namespace

// Signal-safe: runs inside the signal handler, on the alternate stack. The
// diagnostic it issues takes its text area from static storage, formats
// without allocating and writes with write(2); the heap is closed first.
void for__nt_signal_handler(const platform::ProcessorException& exception) {
  ExceptionInfo* info = for__l_excpt_info;
  // Passed on once already: the platform's handling takes it from here.
  if (info != nullptr && *info->passed_on) return;
  if (for_check_env_name("FOR_IGNORE_EXCEPTIONS")) {
    mark_passed_on(info);
    report_passed_on(exception);
    return;
  }
  if (info != nullptr) {
    std::memcpy(info->exception_record, exception.record, platform::exception_record_size());
    std::memcpy(info->context, exception.context, platform::exception_context_size());
    info->exception_present = true;
  }
  bool debugger = for_check_env_name("FOR__IS_DEBUGGER_PRESENT");
  if (debugger && info != nullptr) *info->reporting = true;
  if (exception.program_handler) {
    for__clear_excpt_info(info);
    mark_passed_on(info);
    return;
  }
  if (exception.kind == ExceptionKind::breakpoint && debugger) {
    // Treated as handled: the entry routine is left and ends the process
    // with status 0 (directly when no entry routine frame is active).
    for__clear_excpt_info(info);
    for__report_fault();
    platform::leave_exception_frame();
    for_rtl_finish_();
  }

  DiagnosticCode code = diagnostic_for(exception.kind);
  // The fault may have struck inside the allocator.
  for__close_heap();
  if (code_severity(code) != severity_severe) {
    // The floating-point diagnostics of severity error come back here; a
    // trap repeats when its instruction is resumed, so the exception is then
    // passed on to the platform's default action, which ends the process.
    if (!for__claim_process_end()) platform::park_thread();
    if (info != nullptr) *info->reporting = true;
    for__issue_diagnostic(code, 0);
  } else if (code == severe_code(err_other_exception)) {
    long low = static_cast<long>(exception.code & 0xFFFFu);
    for__issue_diagnostic(code, 2, low, low);
  } else {
    // Ends the process, unless the exception is being reported to a debugger.
    for__issue_diagnostic(code, 0);
  }
  for__clear_excpt_info(info);
  mark_passed_on(info);
  report_passed_on(exception);
}
