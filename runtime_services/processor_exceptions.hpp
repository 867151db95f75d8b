#pragma once
// Processor exceptions, as start-up registers them.
#include "platform/signals.hpp"

// The processor exception handler: a severe diagnostic (or one of severity
// error for the floating-point exceptions). Returns only to pass the exception
// on. Runs inside the signal handler.
void for__nt_signal_handler(const platform::ProcessorException& exception);
