#pragma once
// The termination handler, the exit with a status and the bare stop.
#include <atomic>
#include <cstddef>
#include <cstdint>

// The work the termination handler does: the record layer registers its
// walk over the connected units here when it connects the first one.
using ExitHook = void (*)();

// Set (to the hook) when a unit is connected; cleared when the termination
// handler starts, so that its work is done once per process.
extern std::atomic<ExitHook> for__l_exit_hand_decl;

// Arms the termination handler with the hook. Signal-safe.
void for__declare_exit_handler(ExitHook hook);

// The end of the process is claimed by one thread: the first to ask, which
// then asks again freely. Another thread that reaches an end, a diagnostic or
// a unit while the process is ending parks instead of reporting, so that the
// console event thread's termination handler cannot make the run's thread
// report a spurious recursive I/O. Signal-safe.
bool for__claim_process_end();

// Parks the calling thread when another thread has claimed the end of the
// process. Signal-safe.
void for__park_if_ending_elsewhere();

// Runs the registered hook, once per process.
void for__exit_handler();

// Runs the termination handler and ends the process with status.
[[noreturn]] void for_exit(std::uint32_t status);

// Ends the process with status, after the termination handler has run: the
// run report's line first, with the status the parent will see. Signal-safe.
[[noreturn]] void for__end_process(std::uint32_t status);

// The end of the entry routine: the termination handler, then status 0.
[[noreturn]] void for_rtl_finish_();

// The stop statement; this system passes no text and no stop code.
[[noreturn]] void for_stop_core(const char* text, std::size_t length, std::uint32_t flags);
