#pragma once
// The one conversion of a scanned decimal to the nearest real, the cheapest
// way first: one exact operation where both operands are exact; else the
// product with a 128-bit power of five, which decides the rounding unless it
// lies too near a halfway point; else the exact path (real_exact_rounding).
// Kept inline: it runs for every value.
#include <bit>
#include <cfloat>
#include <cstdint>

#include "numeric_text/powers_of_five.hpp"
#include "numeric_text/real_exact_rounding.hpp"
#include "numeric_text/real_text_scan.hpp"
#include "numeric_text/powers_of_ten.hpp"
#include "numeric_text/real_formats.hpp"
#include "numeric_text/wide_multiply.hpp"

namespace numeric_text {

// One IEEE operation on exact operands rounds correctly, where it is carried
// out in the format of its operands. x87 code (FLT_EVAL_METHOD 1 or 2) carries
// it out wider: for 4-byte operands that double rounding is still harmless
// (at least 50 bits for one operation of 24-bit operands); 8-byte operations
// are used only where FLT_EVAL_METHOD is 0. The one gate for that:
inline constexpr bool double_operations_exact =
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0
    true;
#else
    false;
#endif

// digits * 10^q by one float operation: digits at most 2^24, |q| at most 10.
inline std::uint64_t float_operation_bits(std::uint64_t digits, int q) {
  const float d = static_cast<float>(static_cast<std::uint32_t>(digits));
  const float value = q >= 0 ? d * exact_float_powers_of_ten[q] : d / exact_float_powers_of_ten[-q];
  return std::bit_cast<std::uint32_t>(value);
}

// digits * 10^q by one double operation: digits below 2^53, |q| at most 22;
// the nearest 8-byte real.
inline double double_operation(std::uint64_t digits, int q) {
  const double d = static_cast<double>(static_cast<std::int64_t>(digits));
  return q >= 0 ? d * exact_double_powers_of_ten[q] : d / exact_double_powers_of_ten[-q];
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

// The bits of the nearest real to a scanned decimal: its magnitude, or
// infinity_bits when it is too large; 0 for a zero and for too small.
template <class Format>
inline std::uint64_t nearest_bits(const DecimalText& d) {
  if constexpr (Format::precision == 24) {
    // The cheapest case first, by two tests alone: a value of at most 2^24
    // digits with |q| at most 10 lies well inside the 4-byte range, with no
    // tail digits (those come only after 19 digits), and a zero (head 0)
    // gives 0 here too; a text whose exponent is too large to count has |q|
    // beyond 9999.
    if (d.head <= Format::max_exact_digits &&
        static_cast<unsigned>(d.q + max_exact_float_power_of_ten) <= 2u * max_exact_float_power_of_ten) {
      return float_operation_bits(d.head, d.q);
    }
  }
  if (d.kind != RealScan::number) return d.kind == RealScan::too_large ? Format::infinity_bits : 0;
  if (d.tail == 0) {
    if (double_operations_exact && d.head <= DoubleFormat::max_exact_digits && d.q >= -max_exact_double_power_of_ten &&
        d.q <= max_exact_double_power_of_ten) {
      const double value = double_operation(d.head, d.q);
      if constexpr (Format::precision == 53) {
        return std::bit_cast<std::uint64_t>(value);
      } else {
        // The nearest 8-byte real rounds to the nearest 4-byte real unless
        // it lies exactly halfway between two (every value here is a normal
        // 4-byte real, whose rounding drops 29 bits).
        if ((std::bit_cast<std::uint64_t>(value) & 0x1FFFFFFFu) != (1u << 28)) {
          return std::bit_cast<std::uint32_t>(static_cast<float>(value));
        }
      }
    }
    const Rounding r = round_by_pow5<Format>(d.head, d.q);
    return r.decided ? r.bits : exact_real_bits(Format{}, d.head, 0, 0, d.q);
  }
  // The value lies strictly between head and head + 1 times 10^q.
  const Rounding below = round_by_pow5<Format>(d.head, d.q);
  const Rounding above = round_by_pow5<Format>(d.head + 1, d.q);
  return below.decided && above.decided && below.bits == above.bits
             ? below.bits
             : exact_real_bits(Format{}, d.head, d.tail, d.tail_digits, d.q - d.tail_digits);
}

}  // namespace numeric_text
