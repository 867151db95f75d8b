// Conversions of value texts into IEEE reals.
//
// They give the nearest 4-byte or 8-byte real to the exact decimal value of
// the text (its first 27 significant digits, later ones read as zeros), ties
// to even, subnormals included. The text is scanned (real_text_scan.hpp) and
// the decimal converted (real_fast_rounding.hpp) by the same code that the
// free-format reader runs on a record.
#include "numeric_text/numeric_text.hpp"

#include <bit>
#include <cstdint>

#include "numeric_text/real_fast_rounding.hpp"
#include "numeric_text/real_formats.hpp"
#include "numeric_text/real_text_scan.hpp"

namespace {

using namespace numeric_text;

template <class Format>
RealCondition convert_real(const char* text, std::int32_t length, typename Format::Value* result) {
  using Bits = typename Format::Bits;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* const end = p + (length > 0 ? length : 0);
  // Leading blanks and the control characters 9 to 13 are passed over; from
  // the first other character on, a blank is the digit 0.
  while (p != end && (*p == ' ' || static_cast<unsigned>(*p - 9) <= 4)) ++p;
  DecimalText d;
  const bool whole = scan_decimal<Format, true>(p, end, &d) == end && length >= 0;
  const std::uint64_t bits = whole ? nearest_bits<Format>(d) : 0;
  RealCondition condition = RealCondition::none;
  if (!whole) {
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

