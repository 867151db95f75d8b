// Where diagnostic text goes.
#include "platform/process.hpp"
#include "runtime_services/diagnostic_steps.hpp"
#include "runtime_services/memory.hpp"

char* for__take_text_area() { return static_cast<char*>(for__get_vm(text_area_size)); }

void for__give_text_area(char* area) { for__free_vm(area); }

void for__write_diagnostic_text(const char* text, std::size_t length) {
  platform::write_standard_error(text, length);
}

void for__write_standard_error_text(const char* text, std::size_t length) {
  platform::write_standard_error(text, length);
}
