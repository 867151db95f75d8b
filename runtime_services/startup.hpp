#pragma once
// Start-up and the exception handling around the run; the end of the entry
// routine is in termination.hpp.

// Start-up: the standard streams opened on the null device where they are
// closed, broken pipes made write failures, the exception information block,
// the console event handler, the
// error dialogs switch, the floating-point environment and the processor
// exception handler. Reached from the process's initialisers and again from
// the entry routine; only the first call acts.
void for_rtl_init_();

// Calls body inside the exception handling; returns when body returns or is
// left through a handled exception.
void for__run_guarded(void (*body)());
