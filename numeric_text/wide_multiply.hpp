#pragma once
// The full 128-bit product of two 64-bit unsigned integers. The real
// conversions need it on every path; 32-bit x86 compilers have no 128-bit
// integer type, so the product is also built from 32-bit pieces there.
#include <cstdint>

struct Wide128 {
  std::uint64_t high;
  std::uint64_t low;
};

constexpr Wide128 multiply_64x64_portable(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t a_low = a & 0xFFFFFFFFu;
  const std::uint64_t a_high = a >> 32;
  const std::uint64_t b_low = b & 0xFFFFFFFFu;
  const std::uint64_t b_high = b >> 32;
  const std::uint64_t low_low = a_low * b_low;
  const std::uint64_t low_high = a_low * b_high;
  const std::uint64_t high_low = a_high * b_low;
  const std::uint64_t high_high = a_high * b_high;
  // Three 32-bit quantities: the sum cannot overflow 64 bits.
  const std::uint64_t middle = (low_low >> 32) + (low_high & 0xFFFFFFFFu) + (high_low & 0xFFFFFFFFu);
  return Wide128{high_high + (low_high >> 32) + (high_low >> 32) + (middle >> 32),
                 (middle << 32) | (low_low & 0xFFFFFFFFu)};
}

inline Wide128 multiply_64x64(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__) && !defined(QOR_NO_INT128)
  __extension__ typedef unsigned __int128 Unsigned128;
  const Unsigned128 product = static_cast<Unsigned128>(a) * b;
  return Wide128{static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
#else
  return multiply_64x64_portable(a, b);
#endif
}
