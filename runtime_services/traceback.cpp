// The traceback that follows a severe diagnostic.
#include "runtime_services/diagnostic_steps.hpp"

std::size_t for_stack_trace(char*, std::size_t used, std::size_t, const void*) { return used; }
