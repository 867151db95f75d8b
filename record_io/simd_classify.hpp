#pragma once
// The classes of 64 bytes of a record at once, one bit per byte: the one
// place of the system that uses processor-specific vector instructions.
// AVX2 is chosen at run time when the processor has it, SSE2 otherwise on
// x86 (every x86-64 processor and the 32-bit Windows build have it), and a
// portable loop on any other processor; all give the same masks.
#include <cstdint>

namespace record_values {

// Bit i of each mask describes byte p[i].
struct ByteMasks {
  std::uint64_t separator;  // blank, tab, comma
  std::uint64_t comma;
  std::uint64_t digit;
  std::uint64_t sign;       // + -
  std::uint64_t point;
  std::uint64_t exponent;   // E e
};

// Reads exactly the 64 bytes from p; the caller makes them readable.
void classify_64(const char* p, ByteMasks* masks);

// The same by the portable loop, whatever the processor has; for tests.
void classify_64_portable(const char* p, ByteMasks* masks);

// The name of the implementation classify_64 uses: "avx2", "sse2" or "portable".
const char* classify_implementation();

}  // namespace record_values
