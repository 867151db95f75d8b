// The text area in which a diagnostic and its traceback are assembled.
#include "runtime_services/diagnostic_steps.hpp"
#include "runtime_services/memory.hpp"

char* for__take_text_area() { return static_cast<char*>(for__get_vm(text_area_size)); }

void for__give_text_area(char* area) { for__free_vm(area); }
