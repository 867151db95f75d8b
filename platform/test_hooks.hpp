#pragma once
// Faults on demand, for tests: the file services fail as a broken machine's
// would, and the end of the process can be taken back. Built only into the
// test variant of the platform library (QOR_TEST_HOOKS set); the shipped
// program has none of them, and the services' calls below fold away.
#include <cstdint>

namespace platform {

#if QOR_TEST_HOOKS

// Splits every write into pieces of at most limit bytes (0: no limit).
void set_write_chunk_limit(std::uint32_t limit);

// The next count writes make no progress, writing 0 bytes without an error
// (0: every write goes to the system).
void set_stalled_writes(std::uint32_t count);

// After `bytes` more bytes have been written, every write fails with the
// system's "no space left" error; a write that straddles the mark writes up
// to it first (a write that stops part-way). Negative: off.
void set_write_failure_after(std::int64_t bytes);

// After `reads` more reads have succeeded, every read fails with the
// system's input/output error. Negative: off.
void set_read_failure_after(std::int64_t reads);

// When set, exit_process calls it first with the status; a hook that
// returns lets the process end as before. Fuzz targets use it to take a
// severe diagnostic's orderly end back as an outcome. Null clears it.
void set_exit_hook(void (*hook)(std::uint32_t status));

#endif

// What the file services of every system ask before each read and write,
// and what exit_process runs first.
enum class WriteFault : std::uint8_t { none, no_space, stalled };

#if QOR_TEST_HOOKS
// The fault for a write of *request bytes, which it may shorten.
WriteFault write_fault(std::uint32_t* request);
// Counts bytes written toward the "no space left" mark.
void write_done(std::uint32_t bytes);
// True when this read is to fail with the system's input/output error.
bool read_fault();
void run_exit_hook(std::uint32_t status);
#else
// Always inlined, so that not even an empty copy is left in an unoptimised
// build of the program.
[[gnu::always_inline]] inline WriteFault write_fault(std::uint32_t*) { return WriteFault::none; }
[[gnu::always_inline]] inline void write_done(std::uint32_t) {}
[[gnu::always_inline]] inline bool read_fault() { return false; }
[[gnu::always_inline]] inline void run_exit_hook(std::uint32_t) {}
#endif

}  // namespace platform
