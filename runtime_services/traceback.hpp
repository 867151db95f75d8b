#pragma once
// The traceback that follows a severe diagnostic's message line.
#include <cstddef>

// Appends the traceback to the text (used bytes of size); returns the new
// length. context is the processor context of an exception being reported
// (a ucontext_t on POSIX), or null: the walk then starts at the diagnostic.
// Signal-safe as far as the platform's stack walk is: nothing is allocated.
std::size_t for_stack_trace(char* area, std::size_t used, std::size_t size, const void* context);

// A first stack walk and image lookup, for start-up to call before any
// signal handler may need a traceback.
void for__prepare_stack_trace();
