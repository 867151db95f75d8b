#pragma once
// Faults on demand, for tests: the file services fail as a broken machine's
// would. Every hook is off until a test program turns it on; the product
// never does.
#include <cstdint>

namespace platform {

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

}  // namespace platform
