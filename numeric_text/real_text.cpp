// Conversions of value texts into IEEE reals.
//
// They give the nearest 4-byte or 8-byte real to the exact decimal value of
// the text (its first 27 significant digits, later ones read as zeros), ties
// to even, subnormals included. The text is scanned first (real_text_scan.hpp);
// then three ways lead to the result, the cheapest first:
//   1. both the digits and the power of ten are exact in the target type, so
//      one multiplication or division rounds correctly (real_fast_rounding.hpp);
//   2. the digits times a 128-bit approximation of the power of five; the
//      error of that product is bounded, so unless the product lies next to a
//      point halfway between two reals it tells the rounding (the same);
//   3. otherwise an exact quotient of big integers (real_exact_rounding.cpp).
#include "numeric_text/numeric_text.hpp"

#include <bit>
#include <cstdint>

#include "numeric_text/real_exact_rounding.hpp"
#include "numeric_text/real_fast_rounding.hpp"
#include "numeric_text/real_formats.hpp"
#include "numeric_text/real_text_scan.hpp"

namespace {

using namespace numeric_text;

template <class Format>
RealCondition convert_real(const char* text, std::int32_t length, typename Format::Value* result) {
  using Bits = typename Format::Bits;
  DecimalText d;
  const RealScan scan = scan_real<Format>(text, length, &d);
  std::uint64_t bits = 0;
  if (scan == RealScan::number) {
    if (!d.head_inexact) {
      if (exact_operations_usable<Format>() && d.head <= Format::max_exact_digits &&
          d.q >= -Format::max_exact_power_of_ten && d.q <= Format::max_exact_power_of_ten) {
        bits = exact_operation_bits(Format{}, d.head, d.q);
      } else {
        const Rounding r = round_by_pow5<Format>(d.head, d.q);
        bits = r.decided ? r.bits : exact_real_bits(Format{}, d.head, 0, 0, d.q);
      }
    } else {
      // The value lies strictly between head and head + 1 times 10^q.
      const Rounding below = round_by_pow5<Format>(d.head, d.q);
      const Rounding above = round_by_pow5<Format>(d.head + 1, d.q);
      bits = below.decided && above.decided && below.bits == above.bits
                 ? below.bits
                 : exact_real_bits(Format{}, d.head, d.tail, d.tail_digits, d.q - d.tail_digits);
    }
  } else if (scan == RealScan::too_large) {
    bits = Format::infinity_bits;
  }
  // Zero and too small leave bits at 0.
  RealCondition condition = RealCondition::none;
  if (scan == RealScan::invalid) {
    condition = RealCondition::invalid_text;
    d.negative = false;
  } else if (bits >= Format::infinity_bits) {
    condition = RealCondition::overflow;
  }
  const Bits value = static_cast<Bits>(bits) | (d.negative ? Format::sign_bit : Bits{0});
  *result = std::bit_cast<typename Format::Value>(value);
  return condition;
}

}  // namespace

RealCondition cvtas_a_to_s(const char* text, std::int32_t length, float* result) {
  return convert_real<SingleFormat>(text, length, result);
}

RealCondition cvtas_a_to_t(const char* text, std::int32_t length, double* result) {
  return convert_real<DoubleFormat>(text, length, result);
}

int cvt_text_to_ieee_s(const char* text, std::int32_t length, float* result) {
  if (length == 0) {
    *result = 0.0f;
    return cvt_ok;
  }
  return cvtas_a_to_s(text, length, result) == RealCondition::none ? cvt_ok : cvt_invalid;
}

int cvt_text_to_ieee_t(const char* text, std::int32_t length, double* result) {
  if (length == 0) {
    *result = 0.0;
    return cvt_ok;
  }
  return cvtas_a_to_t(text, length, result) == RealCondition::none ? cvt_ok : cvt_invalid;
}

