#pragma once
// A small decimal scaled to the nearest 4-byte real without a division in
// the common case; the short path of free-format input uses it.
#include <cstdint>
#include <cstring>

#include "record_io/powers_of_ten.hpp"

namespace free_format {

// m * 10^scale rounded to the nearest 4-byte real, for m <= 2^24 and
// |scale| <= 10, where both operands are exact 4-byte reals.
//
// Subtle: a division costs as much as the rest of a value's scan. The 8-byte
// product m * 10^-k lies within two units of its last place of the exact
// quotient, so rounding it gives the nearest 4-byte real unless the quotient
// is that close to a halfway point between two of them (the 29 bits that a
// 4-byte real drops are then near 1 << 28); there the division decides. (No
// mantissa of this range comes that close, as the exhaustive test shows; the
// check keeps the result exact should the range ever grow.)
inline float scale_exactly(std::uint32_t m, int scale) {
  float operand = static_cast<float>(m);
  if (scale >= 0) return operand * exact_float_powers_of_ten[scale];
  double approximation = static_cast<double>(m) * nearest_double_reciprocal_powers_of_ten[-scale];
  std::uint64_t bits;
  std::memcpy(&bits, &approximation, sizeof bits);
  std::uint32_t dropped = static_cast<std::uint32_t>(bits) & 0x1FFFFFFFu;
  if (dropped - ((1u << 28) - 16) <= 32) return operand / exact_float_powers_of_ten[-scale];
  return static_cast<float>(approximation);
}

}  // namespace free_format
