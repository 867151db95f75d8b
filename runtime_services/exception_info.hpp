#pragma once
// The exception information block: the copy of a processor exception being
// reported and the flags that steer its reporting. Made of four separately
// obtained pieces; absent (null) when any of them could not be had, and after
// a severe diagnostic released it.
struct ExceptionInfo {
  void* exception_record;  // copy of the platform's record (POSIX: the siginfo_t)
  void* context;           // copy of the processor context (POSIX: the ucontext_t)
  bool* reporting;         // an exception is being reported and goes back to its handler
  bool* passed_on;         // an exception has been passed on once
  bool exception_present;  // record and context hold the exception being reported
};

extern ExceptionInfo* for__l_excpt_info;

// Obtains the four pieces, zero-filled; null, with every piece given back,
// when any cannot be had.
ExceptionInfo* for__create_excpt_info();

// Gives the pieces back (nothing for null). Gives nothing to an allocator
// that a processor exception handler has closed.
void for__release_excpt_info(ExceptionInfo* block);

// Signal-safe. Zero-fills the copies and the reporting flag: nothing is being
// reported any more.
void for__clear_excpt_info(ExceptionInfo* block);
