#pragma once
// The fast ways to the nearest real of digits * 10^q: one exact operation
// where both operands are exact, else the product with a 128-bit power of
// five, which decides the rounding unless it lies too near a halfway point.
// Kept inline: they run for every value.
#include <bit>
#include <cfloat>
#include <cstdint>

#include "numeric_text/powers_of_five.hpp"
#include "numeric_text/powers_of_ten.hpp"
#include "numeric_text/real_formats.hpp"
#include "numeric_text/wide_multiply.hpp"

namespace numeric_text {

// One IEEE operation on exact operands rounds correctly. For 4-byte reals this
// holds also where the operation is carried out in a wider format (double
// rounding through at least 50 bits is harmless for one operation); 8-byte
// reals need the operation done in 8-byte arithmetic itself.
inline std::uint64_t exact_operation_bits(SingleFormat, std::uint64_t digits, int q) {
  const float d = static_cast<float>(static_cast<std::uint32_t>(digits));
  const float value = q >= 0 ? d * exact_float_powers_of_ten[q] : d / exact_float_powers_of_ten[-q];
  return std::bit_cast<std::uint32_t>(value);
}

inline std::uint64_t exact_operation_bits(DoubleFormat, std::uint64_t digits, int q) {
  const double d = static_cast<double>(digits);
  const double value = q >= 0 ? d * exact_double_powers_of_ten[q] : d / exact_double_powers_of_ten[-q];
  return std::bit_cast<std::uint64_t>(value);
}

template <class Format>
constexpr bool exact_operations_usable() {
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0
  return true;
#else
  return Format::precision == 24;
#endif
}

struct Rounding {
  bool decided;
  std::uint64_t bits;  // magnitude; infinity_bits when it overflows
};

// The value is U * 2^binary_exponent, U in [2^62, 2^64), known as an integer
// part and what may lie beyond it: U is in [integer + F, integer + F + eps)
// with 0 <= F < 1; `may_be_integer` when F may be 0 (U may equal the integer),
// `may_reach_next` when F + eps may exceed 1. Rounding is decided unless U may
// lie on or across a point halfway between two neighbouring reals.
template <class Format>
Rounding round_approximation(std::uint64_t integer, bool may_be_integer, bool may_reach_next,
                             int binary_exponent) {
  const int top = 62 + static_cast<int>(integer >> 63);
  int ulp_exponent = top + binary_exponent - (Format::precision - 1);
  if (ulp_exponent < Format::min_ulp_exponent) ulp_exponent = Format::min_ulp_exponent;
  const int shift = ulp_exponent - binary_exponent;
  if (shift >= 64) return Rounding{false, 0};  // deep in the subnormals: exact path
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  const std::uint64_t rest = integer & ((half << 1) - 1);
  // Below a halfway point by less than one unit, or on it: the part not known
  // could carry U onto or across it.
  if ((rest == half - 1 && may_reach_next) || (rest == half && may_be_integer)) return Rounding{false, 0};
  const std::uint64_t significand = (integer >> shift) + (rest >= half ? 1 : 0);
  return Rounding{true, encode<Format>(ulp_exponent, significand)};
}

// Rounds digits * 10^q, digits nonzero, with the 128-bit power of five.
template <class Format>
Rounding round_by_pow5(std::uint64_t digits, int q) {
  const int leading_zeros = std::countl_zero(digits);
  const std::uint64_t w = digits << leading_zeros;
  const Pow5Entry& t = pow5_table.entry[q - pow5_min_q];
  // value = (w * T / 2^128) * 2^binary_exponent, where T is the exact
  // significand of 5^q that the table entry approximates from below.
  const int binary_exponent = floor_log2_pow5(q) + q + 1 - leading_zeros;
  // First w times the high half of the entry: the product lies below the true
  // one by less than w * 2^64, i.e. less than w / 2^64 in units of its integer.
  const Wide128 upper = multiply_64x64(w, t.high);
  Rounding r = round_approximation<Format>(upper.high, upper.low == 0,
                                           upper.low + w < upper.low, binary_exponent);
  if (r.decided) return r;
  // Then the full product: below the true one by less than w / 2^128.
  const Wide128 lower = multiply_64x64(w, t.low);
  const std::uint64_t middle = upper.low + lower.high;
  const std::uint64_t integer = upper.high + (middle < upper.low ? 1 : 0);
  return round_approximation<Format>(integer, middle == 0 && lower.low == 0,
                                     middle == ~std::uint64_t{0} && lower.low + w < lower.low,
                                     binary_exponent);
}

}  // namespace numeric_text
