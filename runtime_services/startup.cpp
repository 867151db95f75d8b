// Start-up.
#include "runtime_services/startup.hpp"

#include <atomic>

#include "platform/process.hpp"
#include "platform/signals.hpp"
#include "runtime_services/console_events.hpp"
#include "runtime_services/env_switch.hpp"
#include "runtime_services/exception_info.hpp"
#include "runtime_services/processor_exceptions.hpp"
#include "runtime_services/traceback.hpp"

namespace {

std::atomic<bool> started;

// The process's initialisers reach start-up before any other code of the
// program runs, so that no thread exists yet when the console event signals
// are blocked.
// Not signal-safe.
[[gnu::constructor]] void start_up_from_initialisers() { for_rtl_init_(); }

}  // namespace

// Not signal-safe: start-up.
void for_rtl_init_() {
  if (started.exchange(true)) return;
  // Before any file is opened: no file may take a standard stream's number.
  platform::open_closed_standard_streams();
  // A diagnostic written to a pipe nobody reads is lost; the status stands.
  platform::ignore_broken_pipes();
  // Absent when a piece cannot be had: the run proceeds without it.
  for__l_excpt_info = for__create_excpt_info();
  platform::start_console_events(for__console_event_handler);
  if (for_check_env_name("FOR_NOERROR_DIALOGS")) platform::suppress_error_dialogs();
  // Pending flags cleared, then non-stop mode: all five exceptions masked;
  // rounding stays as it is. The argument list is taken over as the process
  // built it: the run reads none.
  platform::mask_float_exceptions();
  // The stack walk is made ready now: a handler must not be the first to load it.
  for__prepare_stack_trace();
  platform::install_exception_handler(for__nt_signal_handler);
}

// Not signal-safe: the entry routine.
void for__run_guarded(void (*body)()) { platform::call_with_exception_frame(body); }
