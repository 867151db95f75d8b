// The short path of free-format input for real items: a plain number on the
// current record, scanned and converted in one pass.
#include <bit>
#include <cstdint>
#include <cstring>

#include "record_io/free_format_scan.hpp"
#include "record_io/exact_scaling.hpp"
#include "record_io/free_format_chars.hpp"
#include "record_io/logical_unit.hpp"
#include "record_io/numeric_text.hpp"
#include "record_io/powers_of_ten.hpp"

using namespace free_format;

namespace {

constexpr DiagnosticCode conversion_error = severe_code(err_input_conversion);

// The digit mask of a word: the high bit of every byte that is not a digit.
inline std::uint64_t non_digit_bytes(std::uint64_t word) {
  std::uint64_t high = (word & 0xF0F0F0F0F0F0F0F0ull) ^ 0x3030303030303030ull;
  std::uint64_t over = ((word & 0x0F0F0F0F0F0F0F0Full) + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull;
  return nonzero_bytes(high | over);
}

// Eight digit values (0 to 9, first digit in the lowest byte) combined into
// their number.
inline std::uint32_t combine_eight_digits(std::uint64_t digits) {
  digits = digits * 10 + (digits >> 8);
  digits = (((digits & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
            (((digits >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
           32;
  return static_cast<std::uint32_t>(digits);
}

// The layout that numbers written in E form have, d.ddddddE+dd, matched with
// one word load: 12 characters from p (after any sign), followed by the
// record end or a character that ends a value. Sets the mantissa (7 digits)
// and the exponent; false when the text has another layout.
inline bool match_e_form(const char* p, const char* end, std::uint32_t* mantissa, int* exponent) {
  if constexpr (std::endian::native != std::endian::little) return false;
  if (end - p < 12) return false;
  std::uint64_t first;
  std::memcpy(&first, p, sizeof first);
  // Digits everywhere but the point in the second character.
  if (non_digit_bytes(first) != 0x8000u || p[1] != '.') return false;
  char letter = p[8];
  char sign = p[9];
  unsigned tens = static_cast<unsigned char>(p[10] - '0');
  unsigned units = static_cast<unsigned char>(p[11] - '0');
  if ((class_of(letter) & class_exponent) == 0 || (sign != '+' && sign != '-') || tens > 9 || units > 9) {
    return false;
  }
  if (end - p > 12 && (class_of(p[12]) & class_logical_end) == 0) return false;
  std::uint32_t fraction = combine_eight_digits(first & 0x0F0F0F0F0F0F0000ull);
  *mantissa = static_cast<std::uint32_t>(p[0] - '0') * 1000000u + fraction;
  int value = static_cast<int>(tens * 10 + units);
  *exponent = sign == '-' ? -value : value;
  return true;
}

// The digits that begin at p, at most eight and never past end: their count,
// and their value in *value. Reads the eight bytes at p, which the record
// buffer's slack makes safe; the bytes past end do not count.
inline int digit_run(const char* p, const char* end, std::uint64_t* value) {
  int room = end - p < 8 ? static_cast<int>(end - p) : 8;
  if constexpr (std::endian::native != std::endian::little) {
    int n = 0;
    std::uint64_t v = 0;
    while (n < room && static_cast<unsigned char>(p[n] - '0') <= 9) v = v * 10 + static_cast<unsigned char>(p[n++] - '0');
    *value = v;
    return n;
  }
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  std::uint64_t other = non_digit_bytes(word);
  int n = other != 0 ? std::countr_zero(other) / 8 : 8;
  if (n > room) n = room;
  if (n == 0) {
    *value = 0;
    return 0;
  }
  // The digits moved to the top of the word read as eight digits with
  // leading zeros; then pairs, fours and eights are combined by multiplying.
  *value = combine_eight_digits((word & 0x0F0F0F0F0F0F0F0Full) << (8 * (8 - n)));
  return n;
}

// A run of digits of any length into mantissa; returns the count. Beyond 19
// digits the mantissa wraps, and the caller must not use it.
inline int take_digits(const char*& p, const char* end, std::uint64_t& mantissa) {
  int count = 0;
  for (;;) {
    std::uint64_t value;
    int n = digit_run(p, end, &value);
    mantissa = mantissa * integer_powers_of_ten[n] + value;
    count += n;
    p += n;
    if (n < 8) return count;
  }
}

// The value taken: its text from start to p is numeric text with the given
// conditions, and the search for the next value begins at p.
inline bool took_number(FreeReadState* state, char* start, const char* p, std::uint32_t conditions) {
  state->conditions = (state->conditions & (cond_slash_seen | cond_pair_open)) | cond_numeric_text | conditions;
  state->text_start = start;
  state->text_length = static_cast<std::int32_t>(p - start);
  state->value_ended = true;
  state->unit->column = const_cast<char*>(p);
  return true;
}

// Any other plain number, from p (after the sign at start); kept out of line
// so that the E form's path stays short.
[[gnu::noinline]] bool take_plain_number(FreeReadState* state, char* start, const char* p, bool negative,
                                         float* value, DiagnosticCode* failure) {
  LogicalUnit* unit = state->unit;
  const char* end = unit->record_end;
  std::uint64_t mantissa = 0;
  int digit_count = take_digits(p, end, mantissa);
  int after_point = 0;
  bool point = false;
  if (p != end && *p == '.') {
    point = true;
    ++p;
    after_point = take_digits(p, end, mantissa);
    digit_count += after_point;
  }
  // No digit: a lone sign or point, or a point before T or F (logical text).
  if (digit_count == 0) return false;
  int exponent = 0;
  bool has_exponent = false;
  if (p != end && (class_of(*p) & (class_exponent | class_sign)) != 0) {
    has_exponent = true;
    if (class_of(*p) & class_exponent) ++p;
    bool exponent_negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
      exponent_negative = *p == '-';
      ++p;
    }
    std::uint64_t exponent_value = 0;
    const char* exponent_start = p;
    if (take_digits(p, end, exponent_value) > 4) {
      // Leading zeros of the exponent are not significant digits.
      while (*exponent_start == '0') ++exponent_start;
      if (p - exponent_start > 4) return false;
    }
    exponent = static_cast<int>(exponent_value);
    if (exponent_negative) exponent = -exponent;
  }
  if (p != end && (class_of(*p) & class_logical_end) == 0) return false;

  float result;
  int scale = exponent - after_point;
  if (digit_count <= 19 && mantissa == 0) {
    result = 0.0f;
  } else if (digit_count <= 19 && mantissa <= (1u << 24) && scale >= -10 && scale <= 10) {
    // Both operands are exact, so the one rounding of the product or
    // quotient gives the nearest 4-byte real.
    result = scale_exactly(static_cast<std::uint32_t>(mantissa), scale);
  } else {
    if (cvt_text_to_ieee_s(start, static_cast<std::int32_t>(p - start), &result) != cvt_ok) {
      *failure = conversion_error;
      result = 0.0f;
    }
    negative = false;  // the conversion applied the sign
  }
  *value = negative ? -result : result;
  return took_number(state, start, p, (point ? cond_has_point : 0u) | (point || has_exponent ? 0u : cond_integer_form));
}

}  // namespace

// The short path for a real item: a plain number on the current record, such
// as '-9.433050E+03', scanned and converted in one pass. Everything else -
// other characters, repeat forms, long exponents, a value on a later record -
// is left to the general search, which starts again from the same column; so
// this path never changes the state unless it takes the value.
bool free_format::take_simple_real(FreeReadState* state, float* value, DiagnosticCode* failure) {
  LogicalUnit* unit = state->unit;
  const char* end = unit->record_end;
  char* start = first_non_blank(unit->column, end);
  const char* p = start;
  if (p == end) return false;
  // Without a branch: signs come in no order a predictor could learn.
  bool negative = *p == '-';
  p += negative | (*p == '+');
  std::uint32_t mantissa;
  int exponent;
  if (!match_e_form(p, end, &mantissa, &exponent) || exponent - 6 < -10 || exponent - 6 > 10) {
    return take_plain_number(state, start, p, negative, value, failure);
  }
  // Seven digits and a power of ten that a 4-byte real holds exactly.
  int scale = exponent - 6;
  float result = scale_exactly(mantissa, scale);
  *value = negative ? -result : result;
  return took_number(state, start, p + 12, cond_has_point);
}
