// Where diagnostic text goes.
#include "platform/process.hpp"
#include "runtime_services/diagnostic_steps.hpp"

void for__write_diagnostic_text(const char* text, std::size_t length) {
  platform::write_standard_error(text, length);
}

void for__write_standard_error_text(const char* text, std::size_t length) {
  platform::write_standard_error(text, length);
}
