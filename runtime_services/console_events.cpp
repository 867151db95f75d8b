// Console control events: diagnostic 200 and the end of the process.
#include "platform/signals.hpp"
#include "runtime_services/diagnostics.hpp"
#include "runtime_services/run_report.hpp"
#include "runtime_services/console_events.hpp"
#include "runtime_services/termination.hpp"

namespace {

constexpr const char* event_names[platform::console_event_count] = {"control-C", "control-BREAK", "window-CLOSE"};
constexpr int window_close = 2;

}  // namespace

// Not signal-safe, and it need not be: it runs on the console event thread as
// ordinary code, while the run goes on on its own thread.
void for__console_event_handler(int event) {
  if (event < 0 || event >= platform::console_event_count) return;
  // A handler that the program installed for the signal takes the event.
  if (event != window_close && platform::console_event_has_program_handler(event)) {
    platform::pass_on_console_event(event);
    return;
  }
  // The run's thread may be ending the process already (a severe diagnostic).
  if (!for__claim_process_end()) platform::park_thread();
  for__report_console_event(event_names[event]);
  for__issue_diagnostic(error_code(err_console_event), 1, event_names[event]);
  // The termination handler passes over a unit that the run's thread holds.
  for__exit_handler();
  for__write_run_report(platform::console_event_exit_status(event));
  platform::end_process_after_console_event(event);
}
