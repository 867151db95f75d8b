// Issuing a diagnostic: the message line "%s (%i): %s", its traceback, and
// for a severe code the end of the process.
#include "runtime_services/diagnostics.hpp"

#include <cstdarg>
#include <cstring>

#include "platform/process.hpp"
#include "runtime_services/diagnostic_output.hpp"
#include "runtime_services/env_switch.hpp"
#include "runtime_services/exception_info.hpp"
#include "runtime_services/memory.hpp"
#include "runtime_services/messages.hpp"
#include "runtime_services/severe_end.hpp"
#include "runtime_services/text_area.hpp"
#include "runtime_services/text_format.hpp"
#include "runtime_services/traceback.hpp"

namespace {

// The areas of the legacy run-time layer, kept so that a long text is cut
// at the same character: 392 characters of the table's text, 395 once its
// placeholders are filled.
constexpr std::size_t message_area = 393;
constexpr std::size_t formatted_area = 396;
constexpr std::size_t line_area = 512;  // prefix, number and formatted text

// The text, or when no area could be had for it the error number alone,
// with no prefix and no line end. Signal-safe.
void write_text(const char* text, std::size_t length, int number) {
  if (text != nullptr) {
    for__write_diagnostic_text(text, length);
    return;
  }
  char digits[16];
  std::size_t digits_length = for__format_text_args(digits, sizeof digits, "%i", number);
  for__write_diagnostic_text(digits, digits_length);
}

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
  for__write_standard_error_text(line, length);
}

void for__issue_diagnostic(DiagnosticCode code, int count, ...) {
  Severity severity = code_severity(code);
  int number = static_cast<int>(code_number(code));
  bool traceback = !for_check_env_name("FOR_DISABLE_STACK_TRACE");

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

  // The message line and traceback are written in one piece from the text
  // area; without it, the line alone from an area of exactly its own size;
  // without that, the error number alone.
  char* area = for__take_text_area();
  char* own_area = nullptr;
  char* out = area;
  std::size_t size = text_area_size;
  std::size_t used = 0;
  if (area != nullptr) {
    used = for__format_text_args(area, size, "%s (%i): %s", for__severity_prefix(severity), number, formatted);
  } else {
    char line[line_area];
    used = for__format_text_args(line, sizeof line, "%s (%i): %s", for__severity_prefix(severity), number, formatted);
    own_area = static_cast<char*>(for__get_vm(used + 1));
    if (own_area != nullptr) std::memcpy(own_area, line, used + 1);
    out = own_area;
  }

  // A diagnostic that is not severe carries a traceback only while an
  // exception is being reported; a severe one always, after the debugging
  // step that may raise an exception of its own instead.
  bool severe = severity == severity_severe;
  if (severe) for__debug_exception_step(code);
  ExceptionInfo* info = for__l_excpt_info;
  bool reporting = info != nullptr && info->reporting != nullptr && *info->reporting;
  if (area != nullptr && traceback && info != nullptr && (severe || reporting)) {
    used = for_stack_trace(area, used, size, info->exception_present ? info->context : nullptr);
  }
  write_text(out, used, number);
  for__give_text_area(area);
  for__free_vm(own_area);
  if (severe) for__finish_severe(code);
}

void for__report_internal_check(const char* source_file, int line) {
  const char* name = source_file;
  for (const char* p = name; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') name = p + 1;
  }
  for__issue_diagnostic(severe_code(err_internal_check), 2, name, line);
  // A severe diagnostic ends the process; should an exception handler take
  // it back, the process still ends here.
  platform::exit_process(severe_code(err_internal_check));
}
