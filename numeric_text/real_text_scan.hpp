#pragma once
// The scan of a real's text: sign, digits, point, exponent, blanks read as
// zeros, and the range limits of the format, into a plain decoded record.
// Kept inline: it runs for every value.
#include <cstddef>
#include <cstdint>

namespace numeric_text {

enum class RealScan : std::uint8_t { number, zero, too_large, too_small, invalid };

struct DecimalText {
  bool negative;
  bool head_inexact;        // a nonzero digit among the significant digits 20 to 27
  int tail_digits;          // significant digits 20 to 27 that are present
  int q;                    // value = head * 10^q when !head_inexact
  std::uint64_t head;       // the first significant digits, at most 19
  std::uint32_t tail;       // the significant digits 20 to 27
};

inline const unsigned char* accumulate_digits(const unsigned char* p, const unsigned char* end,
                                              std::uint64_t* value) {
  std::uint64_t v = *value;
  for (; p != end; ++p) {
    const unsigned d = static_cast<unsigned>(*p) - '0';
    if (d > 9) break;
    v = v * 10 + d;
  }
  *value = v;
  return p;
}

// One character of the mantissa's slow scan: a digit or a blank (the digit
// 0) gives true and the digit; the first point is recorded and passed over
// (true, with d at 10); anything else ends the mantissa (false).
inline bool mantissa_character(const unsigned char* p, const unsigned char*& point, unsigned& d) {
  d = static_cast<unsigned>(*p - '0');
  if (d <= 9) return true;
  if (*p == ' ') {
    d = 0;
    return true;
  }
  if (*p == '.' && point == nullptr) {
    point = p;
    d = 10;
    return true;
  }
  return false;
}

// '+' and '-' are 0x2B and 0x2D.
inline bool is_sign(unsigned c) { return ((c - '+') & 0xFDu) == 0; }

inline bool is_exponent_letter(unsigned c) {
  c |= 0x20;
  return c == 'e' || c == 'd' || c == 'q';
}

// Reads the text; for a number, fills everything, else only `negative` (the
// sign of the zero or infinity to give).
//
// Inlined into its one caller, the conversion, as a function of this file
// alone would be.
template <class Format>
[[gnu::always_inline]] inline RealScan scan_real(const char* text, std::int32_t length, DecimalText* out) {
  out->negative = false;
  if (length < 0) return RealScan::invalid;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* const end = p + length;
  while (p != end && (*p == ' ' || static_cast<unsigned>(*p - 9) <= 4)) ++p;
  // Signs are taken without a branch: they are as often there as not.
  if (p != end) {
    out->negative = *p == '-';
    p += is_sign(*p);
  }
  // From here a blank is the digit 0.
  const unsigned char* const digits_begin = p;
  const unsigned char* point = nullptr;
  for (; p != end; ++p) {
    if (*p == '0' || *p == ' ') continue;
    if (*p == '.' && point == nullptr) {
      point = p;
      continue;
    }
    break;
  }
  const unsigned char* const significant_begin = p;
  // The usual text: digits with perhaps one point among them, at most 19,
  // no blank.
  std::uint64_t head = 0;
  const unsigned char* const point_before = point;
  p = accumulate_digits(p, end, &head);
  if (p != end && *p == '.' && point == nullptr) {
    point = p;
    p = accumulate_digits(p + 1, end, &head);
  }
  int room = 19 - static_cast<int>((p - significant_begin) - (point != point_before ? 1 : 0));
  if (room < 0 || (p != end && *p == ' ')) {
    // Otherwise again from the first significant digit, a character at a
    // time, the first 19 digits into head.
    p = significant_begin;
    point = point_before;
    head = 0;
    room = 19;
    for (; p != end; ++p) {
      unsigned d;
      if (!mantissa_character(p, point, d)) break;
      if (d > 9) continue;
      head = head * 10 + d;
      if (--room == 0) {
        ++p;
        break;
      }
    }
  }
  std::uint32_t tail = 0;
  int tail_digits = 0;
  bool head_inexact = false;
  if (room == 0) {
    for (; p != end; ++p) {
      unsigned d;
      if (!mantissa_character(p, point, d)) break;
      if (d > 9) continue;
      if (tail_digits < 8) {
        tail = tail * 10 + d;
        ++tail_digits;
        head_inexact |= d != 0;
      }
    }
  }
  const unsigned char* const mantissa_end = p;

  // Exponent part: a letter and one optional sign, or a sign alone. Its value
  // matters only up to four significant digits; beyond, it may wrap.
  std::uint32_t exponent = 0;
  std::ptrdiff_t exponent_digits = 0;  // significant ones
  bool exponent_negative = false;
  if (p != end) {
    if (is_exponent_letter(*p)) {
      ++p;
      if (p != end) {
        exponent_negative = *p == '-';
        p += is_sign(*p);
      }
    } else if (is_sign(*p)) {
      exponent_negative = *p == '-';
      ++p;
    } else {
      return RealScan::invalid;
    }
    while (p != end && (*p == '0' || *p == ' ')) ++p;
    const unsigned char* const exponent_begin = p;
    for (; p != end; ++p) {
      unsigned d = static_cast<unsigned>(*p) - '0';
      if (d > 9) {
        if (*p != ' ') break;
        d = 0;
      }
      exponent = exponent * 10 + d;
    }
    if (p != end) return RealScan::invalid;
    exponent_digits = p - exponent_begin;
  }

  const std::int64_t after_point = point != nullptr ? mantissa_end - point - 1 : 0;
  const std::int64_t significant =
      (mantissa_end - significant_begin) - (point != nullptr && point >= significant_begin ? 1 : 0);
  if (significant == 0) {
    const bool any_digit = (significant_begin - digits_begin) > (point != nullptr ? 1 : 0);
    out->negative = out->negative && any_digit;
    return RealScan::zero;
  }
  if (exponent_digits > 4) return exponent_negative ? RealScan::too_small : RealScan::too_large;
  // The number as 0.d1d2... * 10^magnitude.
  const std::int64_t signed_exponent = exponent_negative ? -std::int64_t{exponent} : std::int64_t{exponent};
  const std::int64_t magnitude = signed_exponent - after_point + significant;
  if (magnitude > Format::max_magnitude) return RealScan::too_large;
  if (magnitude < Format::min_magnitude) return RealScan::too_small;
  out->head = head;
  out->tail = tail;
  out->tail_digits = tail_digits;
  out->head_inexact = head_inexact;
  out->q = static_cast<int>(magnitude) - (significant < 19 ? static_cast<int>(significant) : 19);
  return RealScan::number;
}

}  // namespace numeric_text
