#pragma once
// Faults on demand, for tests: the file services fail as a broken machine's
// would. Every hook is off until a test program turns it on; the product
// never does.
#include <cstdint>

namespace platform {

// After `bytes` more bytes have been written, every write fails with the
// system's "no space left" error; a write that straddles the mark writes up
// to it first (a write that stops part-way). Negative: off.
void set_write_failure_after(std::int64_t bytes);

// After `reads` more reads have succeeded, every read fails with the
// system's input/output error. Negative: off.
void set_read_failure_after(std::int64_t reads);

}  // namespace platform
