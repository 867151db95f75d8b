#pragma once
// The steps that the issuing of a diagnostic runs around its message line,
// in this order:
//   1. FOR_DISABLE_STACK_TRACE is read;
//   2. the text area is taken (for__take_text_area);
//   3. the message line is formed in it;
//   4. not severe: traceback when an exception is being reported, write, return;
//   5. severe: for__debug_exception_step, traceback, write the text, then
//      for__finish_severe (which returns only while an exception is being
//      reported, to hand it back to the exception handler).
#include <cstddef>

#include "runtime_services/diagnostic_code.hpp"

inline constexpr std::size_t text_area_size = 16384;

// A zero-filled area for the message line and traceback; null when it cannot
// be had. for__give_text_area gives it back.
char* for__take_text_area();
void for__give_text_area(char* area);

// FOR_GENERATE_DEBUG_EXCEPTION: raises the non-continuable exception instead
// of writing the message line; does not return when it does.
void for__debug_exception_step(DiagnosticCode code);

// Appends the traceback to the text (used bytes of size); returns the new
// length. context is the processor context of an exception being reported
// (a ucontext_t on POSIX), or null: the walk then starts at the diagnostic.
// Signal-safe as far as the platform's stack walk is: nothing is allocated.
std::size_t for_stack_trace(char* area, std::size_t used, std::size_t size, const void* context);

// A first stack walk and image lookup, for start-up to call before any
// signal handler may need a traceback.
void for__prepare_stack_trace();

// Writes the assembled text: the log file, then standard error unless the
// display is switched off. The first output to standard error reads FORT0.
void for__write_diagnostic_text(const char* text, std::size_t length);

// Writes to standard error only (the system error line): never held back.
void for__write_standard_error_text(const char* text, std::size_t length);

// The end of a severe diagnostic: termination handler, release of the
// exception information block, debugger break, end of the process. Returns
// only when an exception is being reported.
void for__finish_severe(DiagnosticCode code);
