#pragma once
// Console control events and processor exceptions, as start-up registers them.
#include "platform/signals.hpp"

// The console event handler: diagnostic 200 with the event's name, then the
// end of the process. Runs on the console event thread.
void for__console_event_handler(int event);

// The processor exception handler: a severe diagnostic (or one of severity
// error for the floating-point exceptions). Returns only to pass the exception
// on. Runs inside the signal handler.
void for__nt_signal_handler(const platform::ProcessorException& exception);
