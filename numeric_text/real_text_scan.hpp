#pragma once
// The one scan of a number's text: sign, digits with at most one point, the
// exponent part, the 27-digit cut and the range limits of the format, into a
// plain decoded record. The conversion calls and the free-format reader's
// record path both run it; one choice differs, as a template argument:
// whether a blank is the digit 0 (the conversion calls) or ends the text
// (a record, where blanks separate values).
// Kept inline: it runs for every value.
#include <bit>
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
  int q;                    // value = head * 10^q when tail is 0; beyond +-9999 when the exponent is
                            // too large to count
  int digits;               // the mantissa's digits, zeros first included; at most 1000 counted
  bool negative;
  bool integer_form;        // no point and no exponent part
  RealScan kind;
};

// '+' and '-' are 0x2B and 0x2D.
inline bool is_sign(unsigned c) { return ((c - '+') & 0xFDu) == 0; }

// The characters that may begin an exponent part: E, D, Q in either case,
// and the signs; one lookup.
struct ExponentStarts {
  bool of[256];
};

constexpr ExponentStarts make_exponent_starts() {
  ExponentStarts table{};
  for (const char* c = "EeDdQq+-"; *c != '\0'; ++c) table.of[static_cast<unsigned char>(*c)] = true;
  return table;
}

inline constexpr ExponentStarts exponent_starts = make_exponent_starts();

template <bool BlanksAreZeros>
inline unsigned digit_of(unsigned char c) {
  if (BlanksAreZeros && c == ' ') return 0;
  return static_cast<unsigned>(c) - '0';
}

// The mantissa's digits again from its first character, for the rare text
// of more than 19 digits: zeros before the first nonzero digit passed over,
// the first 19 significant digits into head, the next 8 into tail, the rest
// only counted (they count as zeros).
template <bool BlanksAreZeros>
std::ptrdiff_t significant_digits(const unsigned char* p, const unsigned char* end, DecimalText* out) {
  std::uint64_t head = 0;
  std::uint32_t tail = 0;
  int tail_digits = 0;
  std::ptrdiff_t significant = 0;
  for (; p != end; ++p) {
    const unsigned d = digit_of<BlanksAreZeros>(*p);
    if (d > 9) {
      if (*p == '.') continue;
      break;
    }
    if (significant == 0 && d == 0) continue;
    if (significant < 19) {
      head = head * 10 + d;
    } else if (tail_digits < 8) {
      tail = tail * 10 + d;
      ++tail_digits;
    } else {
      // Past the 27th, digits are only counted: eight at a time.
      while (end - p >= 9 && eight_digits<BlanksAreZeros>(p + 1)) {
        p += 8;
        significant += 8;
      }
    }
    ++significant;
  }
  out->head = head;
  out->tail = tail;
  out->tail_digits = tail_digits;
  return significant;
}

// The decimal digits of a nonzero value below 10^19.
inline int digit_count(std::uint64_t value) {
  int n = 1;
  while (n < 19 && value >= integer_powers_of_ten[n]) ++n;
  return n;
}

// A value head * 10^q with head of 1 to 19 digits lies within the format's
// range whatever the count of its digits.
template <class Format>
inline bool far_from_limits(std::int64_t q) {
  return q >= Format::min_magnitude - 1 && q <= Format::max_magnitude - 19;
}

// Scans the number that begins at p, up to end at most: an optional sign;
// digits with at most one point; an optional exponent part (E, D or Q in
// either case and an optional sign, or a sign alone) with its digits.
// Returns where the number's text stops: end, or the first character that
// is not part of it (the caller decides whether the text may stop there).
// Fills every field of *out. Marked: the byte at end is one that ends every
// number (as the line end after a record), so the scan need not test for end.
template <class Format, bool BlanksAreZeros, bool Marked = false>
inline const unsigned char* scan_decimal(const unsigned char* p, const unsigned char* end, DecimalText* out) {
  out->negative = false;
  if (Marked || p != end) {
    // Signs are taken without a branch: they are as often there as not.
    out->negative = *p == '-';
    p += is_sign(*p);
  }
  // The mantissa's digits, zeros before the first nonzero one included: up
  // to 19 of them, head is their number.
  const unsigned char* const digits_begin = p;
  const unsigned char* point = nullptr;
  std::uint64_t head = 0;
  std::ptrdiff_t digits;
  // First, where the text is marked (a record's, with slack after it): the
  // E edit's form whole, by one vector of sixteen bytes; else a mantissa
  // that ends within sixteen bytes, found from one classification of them
  // and read without a branch on its widths.
  bool mantissa_read = false;
  bool exponent_read = false;
  std::int64_t exponent = 0;
  std::ptrdiff_t after_point = 0;
  if constexpr (Marked && !BlanksAreZeros) {
    std::uint32_t mantissa;
    std::uint32_t e_exponent;
    // Two bytes tell the form from others at little cost, by one branch:
    // where widths vary, the first alone would often mispredict.
    if (((p[1] == '.') & ((p[8] | 0x20) == 'e')) && e_edit_parts(p, &mantissa, &e_exponent)) {
      // Seven digits with the point after the first, and an exponent part
      // of a sign and two digits.
      head = mantissa;
      digits = 7;
      point = p + 1;
      after_point = 6;
      exponent = p[9] == '-' ? -std::int64_t{e_exponent} : std::int64_t{e_exponent};
      p += 12;
      mantissa_read = true;
      exponent_read = true;
      // A nonzero value far from the format's limits needs none of the
      // checks below.
      const std::int64_t q = exponent - after_point;
      if (head != 0 && far_from_limits<Format>(q)) {
        *out = DecimalText{head, 0, 0, static_cast<int>(q), 7, out->negative, false, RealScan::number};
        return p;
      }
    } else {
      const std::uint32_t other = non_digit_marks(p);
      // The first non-digit, and if it is a point, the first after it: its
      // mark taken out, without a branch (some values of a file have a
      // point, some not).
      const auto whole = static_cast<unsigned>(std::countr_zero(other));
      const std::uint32_t point_mark = p[whole] == '.' ? std::uint32_t{1} << whole : 0u;
      const auto length = static_cast<unsigned>(std::countr_zero(other ^ point_mark));
      const bool has_point = point_mark != 0;
      const unsigned fraction = length - whole - (has_point ? 1u : 0u);
      if (length < 16 && length > (has_point ? 1u : 0u)) {
        digits = static_cast<std::ptrdiff_t>(whole + fraction);
        head = sixteen_digits_value(p, has_point ? whole : 16u, static_cast<unsigned>(digits));
        if (has_point) point = p + whole;
        after_point = static_cast<std::ptrdiff_t>(fraction);
        p += length;
        mantissa_read = true;
        // Without an exponent part, a nonzero value of at most 15 digits
        // needs none of the checks below either.
        if (head != 0 && !exponent_starts.of[*p]) {
          *out = DecimalText{head, 0, 0, -static_cast<int>(fraction), static_cast<int>(digits), out->negative,
                             !has_point, RealScan::number};
          return p;
        }
      }
    }
  }
  if (!mantissa_read) {
    // Digits one at a time: most numbers have few, and the few more than 19
    // are read again below, eight at a time.
    for (; Marked || p != end; ++p) {
      const unsigned d = digit_of<BlanksAreZeros>(*p);
      if (d > 9) break;
      head = head * 10 + d;  // wraps beyond 19 digits: see below
    }
    digits = p - digits_begin;
    if ((Marked || p != end) && *p == '.') {
      point = p++;
      for (; Marked || p != end; ++p) {
        const unsigned d = digit_of<BlanksAreZeros>(*p);
        if (d > 9) break;
        head = head * 10 + d;
      }
      digits = p - digits_begin - 1;
      after_point = p - point - 1;
    }
  }

  // Exponent part: a letter and one optional sign, or a sign alone. Its value
  // matters only up to four significant digits: it is kept below 10^5, and
  // zeros before its first nonzero digit leave it as it is.
  bool has_exponent = exponent_read;
  std::uint32_t exponent_value = 0;
  if (!exponent_read && (Marked || p != end) && exponent_starts.of[*p]) {
    has_exponent = true;
    bool exponent_negative = *p == '-';
    if (!is_sign(*p) && (++p, Marked || p != end) && is_sign(*p)) exponent_negative = *p == '-';
    p += (Marked || p != end) && is_sign(*p);
    for (; Marked || p != end; ++p) {
      const unsigned d = digit_of<BlanksAreZeros>(*p);
      if (d > 9) break;
      exponent_value = exponent_value < 100000 ? exponent_value * 10 + d : exponent_value;
    }
    exponent = exponent_negative ? -std::int64_t{exponent_value} : std::int64_t{exponent_value};
  }

  out->integer_form = point == nullptr && !has_exponent;
  out->digits = static_cast<int>(digits < 1000 ? digits : 1000);
  out->tail = 0;
  out->tail_digits = 0;
  out->q = 0;
  std::ptrdiff_t significant;
  if (digits <= 19) {
    out->head = head;
    significant = head == 0 ? 0 : digits;  // an upper bound, made exact below where it matters
  } else {
    significant = significant_digits<BlanksAreZeros>(digits_begin, p, out);
  }
  if (significant == 0) {
    out->negative = out->negative && digits > 0;
    out->kind = RealScan::zero;
    return p;
  }
  if (exponent_value > 9999) {
    out->kind = exponent < 0 ? RealScan::too_small : RealScan::too_large;
    out->q = static_cast<int>(exponent);  // far outside any exact operation's reach
    return p;
  }
  // value = head * 10^q; the number as 0.d1d2... * 10^magnitude, where the
  // digits of head lie between 1 and 19.
  const std::int64_t q = exponent - after_point + (significant > 19 ? significant - 19 : 0);
  out->q = static_cast<int>(q);
  out->kind = RealScan::number;
  if (far_from_limits<Format>(q)) return p;
  // Near the limits the count of significant digits must be exact.
  const std::int64_t magnitude = q + (significant > 19 ? 19 : digit_count(out->head));
  if (magnitude > Format::max_magnitude) {
    out->kind = RealScan::too_large;
  } else if (magnitude < Format::min_magnitude) {
    out->kind = RealScan::too_small;
  }
  return p;
}

}  // namespace numeric_text
