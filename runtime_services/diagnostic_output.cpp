// Where diagnostic text goes: the log file, standard error, and the one
// redirection of standard error to the file that FORT0 names.
#include <atomic>

#include "platform/process.hpp"
#include "runtime_services/diagnostic_output.hpp"
#include "runtime_services/env_switch.hpp"

namespace {

// Set by the first diagnostic output to standard error, which reads FORT0.
std::atomic<bool> standard_error_prepared;

// When the FORT0 file cannot be opened, standard error stays as it was, so
// that this and every later diagnostic still reaches it. Signal-safe.
void prepare_standard_error() {
  if (standard_error_prepared.exchange(true)) return;
  const char* name = platform::environment_value("FORT0");
  if (name != nullptr) platform::redirect_standard_error(name);
}

}  // namespace

// Signal-safe.
void for__write_diagnostic_text(const char* text, std::size_t length) {
  const char* log_name = platform::environment_value("FOR_DIAGNOSTIC_LOG_FILE");
  if (log_name != nullptr) {
    int log = platform::open_append_text(log_name);
    if (log != platform::no_text_file) {
      platform::write_text(log, text, length);
      platform::close_text(log);
    }
  }
  if (for_check_env_name("FOR_DISABLE_DIAGNOSTIC_DISPLAY")) return;
  for__write_standard_error_text(text, length);
}

// Signal-safe.
void for__write_standard_error_text(const char* text, std::size_t length) {
  prepare_standard_error();
  platform::write_standard_error(text, length);
}
