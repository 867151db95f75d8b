#pragma once
// The 4-byte and 8-byte binary formats as the real conversions see them: their
// limits, and the building of a result's bit pattern.
#include <cstdint>

#include "numeric_text/powers_of_ten.hpp"

namespace numeric_text {

// Results are built as bit patterns: the unit of the last place (ulp) exponent
// less the smallest one, shifted into the exponent field, plus the significand
// with its leading one; a carry out of the significand then moves into the
// exponent field by itself.

struct SingleFormat {
  using Value = float;
  using Bits = std::uint32_t;
  static constexpr int precision = 24;
  static constexpr int min_ulp_exponent = -149;
  static constexpr std::uint64_t infinity_bits = 0x7F800000u;
  static constexpr Bits sign_bit = 0x80000000u;
  static constexpr int min_magnitude = -45;
  static constexpr int max_magnitude = 39;
  // The largest digits that are exact in the format.
  static constexpr std::uint64_t max_exact_digits = std::uint64_t{1} << 24;
};

struct DoubleFormat {
  using Value = double;
  using Bits = std::uint64_t;
  static constexpr int precision = 53;
  static constexpr int min_ulp_exponent = -1074;
  static constexpr std::uint64_t infinity_bits = 0x7FF0000000000000u;
  static constexpr Bits sign_bit = 0x8000000000000000u;
  static constexpr int min_magnitude = -323;
  static constexpr int max_magnitude = 309;
  static constexpr std::uint64_t max_exact_digits = std::uint64_t{1} << 53;
};

template <class Format>
constexpr std::uint64_t encode(int ulp_exponent, std::uint64_t significand) {
  const std::uint64_t bits =
      (static_cast<std::uint64_t>(ulp_exponent - Format::min_ulp_exponent) << (Format::precision - 1)) +
      significand;
  return bits < Format::infinity_bits ? bits : Format::infinity_bits;
}

}  // namespace numeric_text
