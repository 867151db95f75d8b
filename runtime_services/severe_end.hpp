#pragma once
// What comes around the message line of a severe diagnostic: the debugging
// switch before it, and the end of the process after it.
#include "runtime_services/diagnostic_code.hpp"

// Before the message line: claims the end of the process and, with
// FOR_GENERATE_DEBUG_EXCEPTION, raises the non-continuable exception instead
// of letting the line be written; does not return when it raises it.
void for__debug_exception_step(DiagnosticCode code);

// After the message line: termination handler, release of the exception
// information block, debugger break, end of the process. Returns only when
// an exception is being reported, to hand it back to the exception handler.
void for__finish_severe(DiagnosticCode code);
