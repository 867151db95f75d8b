// The debugging steps around a severe diagnostic, and the end of the process.
#include "platform/process.hpp"
#include "runtime_services/diagnostic_steps.hpp"
#include "runtime_services/exception_info.hpp"
#include "runtime_services/termination.hpp"

ExceptionInfo* for__l_excpt_info;

void for__debug_exception_step(DiagnosticCode) {}

void for__finish_severe(DiagnosticCode code) {
  for__exit_handler();
  platform::exit_process(code);
}
