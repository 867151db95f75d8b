// Conversions of value texts into 32-bit and 64-bit integers: exact 64-bit
// unsigned accumulation, then the sign and the range of the result type.
#include <cstdint>

#include "numeric_text/numeric_text.hpp"

namespace {

inline unsigned digit_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// Blanks are passed over; the overflow tests come before the multiplication
// and before the addition, so nothing wraps. Radix 10, the one in use, is
// compiled on its own: its digits need one test and its limit no division.
template <unsigned Radix>
int accumulate_unsigned(const unsigned char* p, const unsigned char* end, unsigned radix, std::uint64_t* result) {
  const std::uint64_t base = Radix != 0 ? Radix : radix;
  const std::uint64_t multiply_limit = ~std::uint64_t{0} / base;
  std::uint64_t value = 0;
  for (; p != end; ++p) {
    unsigned d = static_cast<unsigned>(*p) - '0';
    if (Radix == 10 ? d > 9 : (d = digit_value(*p)) >= base) {
      if (*p == ' ') continue;
      return cvt_bad_character;
    }
    if (value > multiply_limit) return cvt_out_of_range;
    value *= base;
    if (d > ~std::uint64_t{0} - value) return cvt_out_of_range;
    value += d;
  }
  *result = value;
  return cvt_ok;
}

}  // namespace

int cvt_text_to_unsigned64(const char* text, std::int32_t length, int radix, std::uint64_t* result) {
  *result = 0;
  if (length < 0) return cvt_negative_length;
  if (radix < 2 || radix > 36) return cvt_bad_character;
  const unsigned char* const p = reinterpret_cast<const unsigned char*>(text);
  return radix == 10 ? accumulate_unsigned<10>(p, p + length, 10, result)
                     : accumulate_unsigned<0>(p, p + length, static_cast<unsigned>(radix), result);
}

int cvt_text_to_integer64(const char* text, std::int32_t length, std::int64_t* result) {
  *result = 0;
  if (length < 0) return cvt_negative_length;
  std::int32_t i = 0;
  while (i < length && text[i] == ' ') ++i;
  if (i < length && text[i] == '\t') return cvt_bad_character;
  if (i == length) return cvt_ok;
  bool negative = false;
  if (text[i] == '-' || text[i] == '+') {
    negative = text[i] == '-';
    ++i;
  }
  std::uint64_t magnitude = 0;
  const int status = cvt_text_to_unsigned64(text + i, length - i, 10, &magnitude);
  if (status != cvt_ok) return status;
  constexpr std::uint64_t sign_bit = std::uint64_t{1} << 63;
  if (magnitude >= sign_bit) {
    if (!negative || magnitude != sign_bit) return cvt_out_of_range;
    *result = INT64_MIN;
    return cvt_ok;
  }
  const std::int64_t value = static_cast<std::int64_t>(magnitude);
  *result = negative ? -value : value;
  return cvt_ok;
}

int cvt_text_to_integer(const char* text, std::int32_t length, std::int32_t* result) {
  std::int64_t wide = 0;
  *result = 0;
  const int status = cvt_text_to_integer64(text, length, &wide);
  if (status != cvt_ok) return status;
  if (wide < INT32_MIN || wide > INT32_MAX) return cvt_out_of_range;
  *result = static_cast<std::int32_t>(wide);
  return cvt_ok;
}

