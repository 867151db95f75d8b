#include "numeric_text/real_exact_rounding.hpp"

#include <bit>
#include <cstdint>

#include "numeric_text/big_integer.hpp"
#include "numeric_text/powers_of_ten.hpp"
#include "numeric_text/real_formats.hpp"

namespace numeric_text {
namespace {

// The quotient of two big integers to a few bits more than the precision, with
// a sticky remainder.
// Sizes: q is in [-350, 308] and the digits are below 10^27 < 2^90, so the
// numbers stay below 2^(55 + 813) when q < 0 and below 2^(90 + 716) otherwise.
template <class Format>
std::uint64_t exact_bits(std::uint64_t head, std::uint32_t tail, int tail_digits, int q) {
  constexpr int quotient_bits = Format::precision + 2;
  BigNum numerator = big_from(head);
  if (tail_digits > 0) {
    // At most 8 tail digits: the factor fits 32 bits.
    big_mul_small(numerator, static_cast<std::uint32_t>(integer_powers_of_ten[tail_digits]));
    big_add_small(numerator, tail);
  }
  BigNum denominator = big_from(1);
  if (q >= 0) big_mul_pow5(numerator, q);
  else big_mul_pow5(denominator, -q);
  // value = numerator / denominator * 2^q; scale so that the quotient falls in
  // [2^(quotient_bits - 1), 2^(quotient_bits + 1)).
  const int scale = quotient_bits - (big_bit_length(numerator) - big_bit_length(denominator));
  if (scale >= 0) big_shl(numerator, scale);
  else big_shl(denominator, -scale);
  const int binary_exponent = q - scale;
  big_shl(denominator, quotient_bits);
  std::uint64_t quotient = 0;
  for (int bit = quotient_bits; bit >= 0; --bit) {
    if (big_compare(numerator, denominator) >= 0) {
      big_sub(numerator, denominator);
      quotient |= std::uint64_t{1} << bit;
    }
    big_shr1(denominator);
  }
  const bool remainder = numerator.size != 0;
  const int top = 63 - std::countl_zero(quotient);
  int ulp_exponent = top + binary_exponent - (Format::precision - 1);
  if (ulp_exponent < Format::min_ulp_exponent) ulp_exponent = Format::min_ulp_exponent;
  const int shift = ulp_exponent - binary_exponent;
  if (shift >= 64) return 0;  // far below half the smallest subnormal
  std::uint64_t significand = quotient >> shift;
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  const std::uint64_t rest = quotient & ((half << 1) - 1);
  if (rest > half || (rest == half && (remainder || (significand & 1) != 0))) ++significand;
  return encode<Format>(ulp_exponent, significand);
}

}  // namespace

std::uint64_t exact_real_bits(SingleFormat, std::uint64_t head, std::uint32_t tail, int tail_digits, int q) {
  return exact_bits<SingleFormat>(head, tail, tail_digits, q);
}

std::uint64_t exact_real_bits(DoubleFormat, std::uint64_t head, std::uint32_t tail, int tail_digits, int q) {
  return exact_bits<DoubleFormat>(head, tail, tail_digits, q);
}

}  // namespace numeric_text
