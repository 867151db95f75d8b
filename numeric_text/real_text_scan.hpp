#pragma once
// The one scan of a number's text: sign, digits with at most one point, the
// exponent part, the 27-digit cut and the range limits of the format, into a
// plain decoded record. The conversion calls and the free-format reader's
// record path both run it; only two choices differ, as template arguments:
// whether a blank is the digit 0 (the conversion calls) or ends the text
// (a record, where blanks separate values), and whether words may be read
// past the text's end (a record buffer's slack).
// Kept inline: it runs for every value.
#include <cstddef>
#include <cstdint>

#include "numeric_text/digit_words.hpp"
#include "numeric_text/powers_of_ten.hpp"

namespace numeric_text {

enum class RealScan : std::uint8_t { number, zero, too_large, too_small };

struct DecimalText {
  std::uint64_t head;       // the first significant digits, at most 19
  std::uint32_t tail;       // the significant digits 20 to 27
  int tail_digits;          // significant digits 20 to 27 that are present
  int q;                    // value = head * 10^q when tail is 0
  int significant;          // significant digits, at most 1000 counted
  bool negative;
  bool any_digit;           // the mantissa has a digit (a zero included)
  bool integer_form;        // no point and no exponent part
  RealScan kind;
};

// '+' and '-' are 0x2B and 0x2D.
inline bool is_sign(unsigned c) { return ((c - '+') & 0xFDu) == 0; }

inline bool is_exponent_letter(unsigned c) {
  c |= 0x20;
  return c == 'e' || c == 'd' || c == 'q';
}

template <bool BlanksAreZeros>
inline unsigned digit_of(unsigned char c) {
  if (BlanksAreZeros && c == ' ') return 0;
  return static_cast<unsigned>(c) - '0';
}

// Scans the number that begins at p, up to end at most: an optional sign;
// digits with at most one point; an optional exponent part (E, D or Q in
// either case and an optional sign, or a sign alone) with its digits.
// Returns where the number's text stops: end, or the first character that
// is not part of it (the caller decides whether the text may stop there).
// Fills every field of *out.
template <class Format, bool Padded, bool BlanksAreZeros>
inline const unsigned char* scan_decimal(const unsigned char* p, const unsigned char* end, DecimalText* out) {
  out->negative = false;
  if (p != end) {
    // Signs are taken without a branch: they are as often there as not.
    out->negative = *p == '-';
    p += is_sign(*p);
  }
  // Zeros before the first nonzero digit, and the point among them.
  const unsigned char* const digits_begin = p;
  const unsigned char* point = nullptr;
  for (; p != end; ++p) {
    if (digit_of<BlanksAreZeros>(*p) == 0) continue;
    if (*p == '.' && point == nullptr) {
      point = p;
      continue;
    }
    break;
  }
  // The significant digits, eight at a time: the first 19 into head, the
  // next 8 into tail, the rest only counted (they count as zeros).
  std::uint64_t head = 0;
  std::uint32_t tail = 0;
  int tail_digits = 0;
  std::ptrdiff_t significant = 0;
  for (;;) {
    std::uint32_t value;
    const unsigned n = digit_run<Padded, BlanksAreZeros>(p, end - p, &value);
    if (significant + n <= 19) {
      head = head * integer_powers_of_ten[n] + value;
    } else {
      for (unsigned i = 0; i < n; ++i) {
        const unsigned d = digit_of<BlanksAreZeros>(p[i]);
        if (significant + i < 19) {
          head = head * 10 + d;
        } else if (tail_digits < 8) {
          tail = tail * 10 + d;
          ++tail_digits;
        }
      }
    }
    significant += n;
    p += n;
    if (n == 8) continue;
    if (p != end && *p == '.' && point == nullptr) {
      point = p++;
      continue;
    }
    break;
  }
  const unsigned char* const mantissa_end = p;

  // Exponent part: a letter and one optional sign, or a sign alone. Its value
  // matters only up to four significant digits; beyond, it may wrap.
  std::uint32_t exponent = 0;
  std::ptrdiff_t exponent_digits = 0;  // significant ones
  bool exponent_negative = false;
  bool has_exponent = false;
  if (p != end && (is_exponent_letter(*p) || is_sign(*p))) {
    has_exponent = true;
    if (is_sign(*p)) {
      exponent_negative = *p == '-';
      ++p;
    } else if (++p != end && is_sign(*p)) {
      exponent_negative = *p == '-';
      ++p;
    }
    while (p != end && digit_of<BlanksAreZeros>(*p) == 0) ++p;
    const unsigned char* const exponent_begin = p;
    for (; p != end; ++p) {
      const unsigned d = digit_of<BlanksAreZeros>(*p);
      if (d > 9) break;
      exponent = exponent * 10 + d;
    }
    exponent_digits = p - exponent_begin;
  }

  out->any_digit = (mantissa_end - digits_begin) > (point != nullptr ? 1 : 0);
  out->integer_form = point == nullptr && !has_exponent;
  out->significant = static_cast<int>(significant < 1000 ? significant : 1000);
  out->head = head;
  out->tail = tail;
  out->tail_digits = tail_digits;
  out->q = 0;
  if (significant == 0) {
    out->negative = out->negative && out->any_digit;
    out->kind = RealScan::zero;
    return p;
  }
  if (exponent_digits > 4) {
    out->kind = exponent_negative ? RealScan::too_small : RealScan::too_large;
    return p;
  }
  // The number as 0.d1d2... * 10^magnitude.
  const std::int64_t after_point = point != nullptr ? mantissa_end - point - 1 : 0;
  const std::int64_t signed_exponent = exponent_negative ? -std::int64_t{exponent} : std::int64_t{exponent};
  const std::int64_t magnitude = signed_exponent - after_point + significant;
  if (magnitude > Format::max_magnitude) {
    out->kind = RealScan::too_large;
  } else if (magnitude < Format::min_magnitude) {
    out->kind = RealScan::too_small;
  } else {
    out->kind = RealScan::number;
    out->q = static_cast<int>(magnitude) - (significant < 19 ? static_cast<int>(significant) : 19);
  }
  return p;
}

}  // namespace numeric_text
