// Issuing a diagnostic: the message line "%s (%i): %s" on standard error, and
// for a severe code the termination handler and the end of the process.
#include "runtime_services/diagnostics.hpp"

#include <cstdarg>
#include <cstring>

#include "platform/process.hpp"
#include "runtime_services/messages.hpp"
#include "runtime_services/termination.hpp"
#include "runtime_services/text_format.hpp"

namespace {

constexpr std::size_t message_area = 393;    // the text taken from the table
constexpr std::size_t formatted_area = 396;  // the text with its placeholders filled
constexpr std::size_t line_area = 512;       // prefix, number and formatted text

}  // namespace

void for__write_system_error_line(unsigned int system_error) {
  char text[300];
  char line[320];
  std::size_t length;
  if (platform::system_error_text(system_error, text, sizeof text)) {
    length = for__format_text_args(line, sizeof line, "%s: %s", "forrtl", text);
  } else {
    // No line end follows: the message line goes on on the same line.
    length = for__format_text_args(line, sizeof line, "%s: FormatMessage failed for sysmem message number %i",
                                   "forrtl", static_cast<int>(system_error));
  }
  platform::write_standard_error(line, length);
}

void for__issue_diagnostic(DiagnosticCode code, int count, ...) {
  Severity severity = code_severity(code);
  int number = static_cast<int>(code_number(code));

  char message[message_area];
  const char* text = for__message_text(code);
  if (text == nullptr) text = "Message not found\n";
  std::size_t text_length = std::strlen(text);
  if (text_length > message_area - 1) text_length = message_area - 1;
  std::memcpy(message, text, text_length);
  message[text_length] = '\0';

  char formatted[formatted_area];
  if (count > 0) {
    std::va_list args;
    va_start(args, count);
    for__format_text(formatted, sizeof formatted, message, args);
    va_end(args);
  } else {
    std::memcpy(formatted, message, text_length + 1);
  }

  char line[line_area];
  std::size_t line_length =
      for__format_text_args(line, sizeof line, "%s (%i): %s", for__severity_prefix(severity), number, formatted);
  platform::write_standard_error(line, line_length);

  if (severity != severity_severe) return;
  for__exit_handler();
  platform::exit_process(code);
}
