// The short path of free-format input: a plain number at the unit's column,
// scanned with byte-parallel digit work and converted with one exact
// floating-point operation, straight into its item.
#include "record_io/free_format/record_values.hpp"

#include <array>
#include <bit>
#include <cstring>

#include "record_io/free_format/free_format_chars.hpp"
#include "record_io/free_format/free_format_scan.hpp"
#include "numeric_text/powers_of_ten.hpp"
#include "record_io/simd_digits.hpp"
#include "record_io/test_hooks.hpp"

namespace record_values {
namespace {

#if QOR_TEST_HOOKS
bool general_only = false;
std::uint64_t values_taken = 0;
inline void count_value_taken() { ++values_taken; }
#else
constexpr bool general_only = false;
[[gnu::always_inline]] inline void count_value_taken() {}
#endif

inline std::uint64_t load_word(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// The high bit of every byte of word that is not a digit.
inline std::uint64_t non_digit_bytes(std::uint64_t word) {
  const std::uint64_t high = (word & 0xF0F0F0F0F0F0F0F0ull) ^ 0x3030303030303030ull;
  const std::uint64_t over = ((word & 0x0F0F0F0F0F0F0F0Full) + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull;
  return free_format::nonzero_bytes(high | over);
}

// Eight digit values (0 to 9, first digit in the lowest byte) combined into
// their number.
inline std::uint64_t combine_eight_digits(std::uint64_t digits) {
  digits = digits * 10 + (digits >> 8);
  digits = (((digits & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
            (((digits >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
           32;
  return digits & 0xFFFFFFFFu;
}

// The digits that begin at p, at most eight and never at or past end: their
// count, and their value appended to *value. Reads the eight bytes at p,
// which the record buffer's slack makes safe.
inline unsigned digit_run(const char* p, const char* end, std::uint64_t* value) {
  const std::ptrdiff_t left = end - p;
  const unsigned room = left < 8 ? static_cast<unsigned>(left) : 8u;
  if constexpr (std::endian::native != std::endian::little) {
    unsigned n = 0;
    std::uint64_t v = *value;
    while (n < room && static_cast<unsigned char>(p[n] - '0') <= 9) {
      v = v * 10 + static_cast<unsigned char>(p[n++] - '0');
    }
    *value = v;
    return n;
  } else {
    const std::uint64_t word = load_word(p);
    const std::uint64_t other = non_digit_bytes(word);
    unsigned n = other != 0 ? static_cast<unsigned>(std::countr_zero(other)) / 8 : 8u;
    if (n > room) n = room;
    if (n == 0) return 0;
    // The digits moved to the top of the word read as eight digits with
    // leading zeros.
    *value = *value * integer_powers_of_ten[n] + combine_eight_digits((word & 0x0F0F0F0F0F0F0F0Full) << (8 * (8 - n)));
    return n;
  }
}

// A run of digits of any length appended to *value; its count. Beyond 19
// digits the value wraps, and the caller must not use it.
inline unsigned digits_at(const char*& p, const char* end, std::uint64_t* value) {
  unsigned count = 0;
  for (;;) {
    const unsigned n = digit_run(p, end, value);
    count += n;
    p += n;
    if (n < 8) return count;
  }
}

constexpr int largest_scale = max_exact_double_power_of_ten;

// m < 2^53 as an 8-byte real, exactly. Subtle: the 32-bit build converts
// 32-bit halves by SSE2; a 64-bit conversion there would go through x87.
inline double exact_double(std::uint64_t m) {
#if UINTPTR_MAX > 0xFFFFFFFFu
  return static_cast<double>(static_cast<std::int64_t>(m));
#else
  return static_cast<double>(static_cast<std::int32_t>(m >> 31)) * 2147483648.0 +
         static_cast<double>(static_cast<std::int32_t>(m & 0x7FFFFFFFu));
#endif
}

// The 29 low bits of an 8-byte real: what rounding it to a 4-byte real drops
// (every value here is a normal 4-byte real). 1 << 28 is a halfway point.
inline std::uint32_t dropped_bits(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return static_cast<std::uint32_t>(bits) & 0x1FFFFFFFu;
}
constexpr std::uint32_t halfway = 1u << 28;

constexpr int power_count = 2 * largest_scale + 1;

// The nearest 8-byte reals to 10^k, k = -22 to 22, then their negatives: a
// sign goes with the power of ten, by a lookup rather than a branch (the
// signs of raw data are random) or the sign bit of the product (which the
// 32-bit build would move through memory). Exact: m * -p is -(m * p), and
// a zero mantissa keeps its sign.
constexpr auto signed_powers_of_ten = [] {
  std::array<double, 2 * power_count> table{};
  for (int k = 0; k < power_count; ++k) {
    table[static_cast<std::size_t>(k)] = nearest_double_powers_of_ten[k];
    table[static_cast<std::size_t>(k + power_count)] = -nearest_double_powers_of_ten[k];
  }
  return table;
}();

// m * 10^scale (|scale| at most largest_scale, m an exact 8-byte real below
// 2^53) by one multiply, rounded to a 4-byte real; false near a halfway
// point between two of them, where the one multiply cannot decide.
// Subtle: for scale >= 0 both operands are exact, so the product is the
// 8-byte real nearest the exact value; for scale < 0 the product with the
// nearest 8-byte real to 10^scale lies within three units of its last place.
// Either way rounding it to a 4-byte real gives the nearest one unless it
// lies within that distance of a halfway point, or the product is exact: an
// integer below 2^53 (scale >= 0), which the conversion rounds once, ties
// to even. (Shortest texts of 4-byte reals of 2^24 and more, such as
// 4.306359e+07, often lie exactly halfway.) negative: the result is negated.
inline bool multiply_to_float(double m, int scale, float* result, bool negative = false) {
  const double value =
      m * signed_powers_of_ten[static_cast<std::size_t>(scale + largest_scale + (negative ? power_count : 0))];
  if (dropped_bits(value) - (halfway - 16) <= 32 &&
      !(scale >= 0 && value < 9007199254740992.0 && value > -9007199254740992.0)) {
    return false;
  }
  *result = static_cast<float>(value);
  return true;
}

// The same, deciding the cases near a halfway point too: the exact product
// (scale >= 0) or the quotient by the exact 10^-scale (one rounding each) is
// the 8-byte real nearest the exact value, and rounding it to a 4-byte real
// gives the nearest one unless it lies exactly halfway (every halfway point
// is an 8-byte real, and rounding to nearest keeps order): then this gives
// up. The division costs as much as the rest of a value, so it comes only
// after the multiply. The results lie between 1e-22 and 2^53 * 1e22, all
// normal 4-byte reals.
inline bool scale_exactly(std::uint64_t mantissa, int scale, float* result) {
  if (mantissa == 0) {
    *result = 0.0f;
    return true;
  }
  if (mantissa >= (std::uint64_t{1} << 53) || scale < -largest_scale || scale > largest_scale) return false;
  const double m = exact_double(mantissa);
  if (multiply_to_float(m, scale, result)) return true;
  const double value = scale >= 0 ? m * exact_double_powers_of_ten[scale] : m / exact_double_powers_of_ten[-scale];
  if (dropped_bits(value) == halfway) return false;
  *result = static_cast<float>(value);
  return true;
}

// A real item's value, taken: the column past its text, the comma rule's
// state, and the value (a real item's target is a 4-byte real).
inline Taken store_real(FreeReadState* state, LogicalUnit* unit, const ValueItem* item, const char* after,
                        float real) {
  unit->column = const_cast<char*>(after);
  state->value_ended = true;
  count_value_taken();
  *static_cast<float*>(item->address) = real;
  return Taken::yes;
}

// The sign applied by its bit, without a branch.
inline float with_sign(float value, bool negative) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  bits ^= static_cast<std::uint32_t>(negative) << 31;
  std::memcpy(&value, &bits, sizeof bits);
  return value;
}

// 1 for a sign (+ or -), else 0; by arithmetic, as the signs of raw data are
// random and a branch on them mispredicts half the time.
inline int sign_length(char c) {
  return static_cast<int>((static_cast<unsigned char>(c - '+') & 0xFDu) == 0);
}

// What ends a number on this path: a blank, a tab, a comma or the record
// end. (A slash or parenthesis after it is left to the general path.)
inline bool ends_number(const char* p, const char* end) {
  return p == end || (free_format::class_of(*p) & free_format::class_separator) != 0;
}

// The same, for p at most end, by one lookup in the common cases: the
// record end is a line end (see logical_unit.hpp), and an LF is never
// inside a record; a CR may be, so at a CR the place decides.
constexpr auto number_ends = [] {
  std::array<bool, 256> table{};
  for (const char c : {' ', '\t', ',', '\n'}) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

inline bool ends_number_at_most_at_end(const char* p, const char* end) {
  return number_ends[static_cast<unsigned char>(*p)] || p == end;
}

// A plain number's parts, as the text gives them.
struct Number {
  std::uint64_t mantissa;
  int scale;           // the power of ten the mantissa is multiplied by
  bool negative;
  bool integer_form;   // no point, no exponent
};

// The exponent part at q, if any (E or e, an optional sign, one to eight
// digits), added to number->scale, and the end of the number; one past its
// text, or null.
inline const char* scan_exponent(const char* q, const char* end, Number* number) {
  if (q != end && (*q | 0x20) == 'e') {
    ++q;
    bool exponent_negative = false;
    if (q != end && (*q == '+' || *q == '-')) {
      exponent_negative = *q == '-';
      ++q;
    }
    std::uint64_t value = 0;
    const unsigned n = digit_run(q, end, &value);
    if (n == 0) return nullptr;  // a ninth digit fails the end check below
    q += n;
    number->scale += exponent_negative ? -static_cast<int>(value) : static_cast<int>(value);
    number->integer_form = false;
  }
  if (!ends_number(q, end)) return nullptr;
  return q;
}

// Mantissas of more than eight digits, a digit at a time by words; kept out
// of line, so that the short forms stay short.
[[gnu::noinline]] const char* scan_long_number(const char* q, const char* end, Number* number) {
  std::uint64_t mantissa = 0;
  unsigned digits = digits_at(q, end, &mantissa);
  unsigned fraction = 0;
  bool integer_form = true;
  if (q != end && *q == '.') {
    ++q;
    fraction = digits_at(q, end, &mantissa);
    digits += fraction;
    integer_form = false;
  }
  // No digit (a lone sign or point, or logical text such as .T.), or a
  // mantissa that might not fit 64 bits.
  if (digits == 0 || digits > 19) return nullptr;
  number->mantissa = mantissa;
  number->scale = -static_cast<int>(fraction);
  number->integer_form = integer_form;
  return scan_exponent(q, end, number);
}

// The plain number whose text begins at p (not blank, before end): an
// optional sign, digits with at most one point, and an optional exponent
// letter E or e with an optional sign and one to eight digits, ended as
// ends_number says. Returns one past its text, or null.
inline const char* scan_number(const char* p, const char* end, Number* number) {
  number->negative = *p == '-';
  const char* q = p + sign_length(*p);
  if constexpr (std::endian::native != std::endian::little) {
    return scan_long_number(q, end, number);
  } else {
    // Up to eight digits and a point, by one word: the bytes after the point
    // move down by one, taken from the word one byte further on.
    std::uint64_t word = load_word(q);
    const std::uint64_t other = non_digit_bytes(word);
    if (other == 0) return scan_long_number(q, end, number);
    const unsigned whole = static_cast<unsigned>(std::countr_zero(other)) / 8;
    unsigned digits = whole;
    const char* after = q + whole;
    bool integer_form = true;
    if (q[whole] == '.') {
      const std::uint64_t low = whole == 0 ? 0 : ~std::uint64_t{0} >> (64 - 8 * whole);
      word = (word & low) | (load_word(q + 1) & ~low);
      const std::uint64_t merged_other = non_digit_bytes(word);
      if (merged_other == 0) return scan_long_number(q, end, number);
      digits = static_cast<unsigned>(std::countr_zero(merged_other)) / 8;
      after = q + digits + 1;
      integer_form = false;
    }
    // No digit, or digits read past the record end.
    if (digits == 0 || after > end) return scan_long_number(q, end, number);
    number->mantissa = combine_eight_digits((word & 0x0F0F0F0F0F0F0F0Full) << (8 * (8 - digits)));
    number->scale = static_cast<int>(whole) - static_cast<int>(digits);
    number->integer_form = integer_form;
    return scan_exponent(after, end, number);
  }
}

// The number's value for an item of the given type; false when the path
// leaves it to the general path.
inline bool value_for(const Number& number, ValueType type, float* real, std::int32_t* integer) {
  if (type == ValueType::real4) {
    if (!scale_exactly(number.mantissa, number.scale, real)) return false;
    *real = with_sign(*real, number.negative);
    return true;
  }
  if (!number.integer_form || number.mantissa > (number.negative ? 2147483648u : 2147483647u)) return false;
  const auto magnitude = static_cast<std::uint32_t>(number.mantissa);
  *integer = static_cast<std::int32_t>(number.negative ? 0u - magnitude : magnitude);
  return true;
}

// Only blanks remain on the record: the next record with a value, as the
// general search reads it. Out of line: most items find their value on the
// record.
[[gnu::noinline]] DiagnosticCode next_record_with_value(FreeReadState* state) {
  return free_format::skip_blanks(state);
}

// The first character at or after p that is neither blank nor tab, or end.
// Most values are preceded by a few blanks: one word finds them, without a
// branch on their number (which varies with the sign of the value).
inline const char* after_blanks(const char* p, const char* end) {
  if constexpr (std::endian::native == std::endian::little) {
    if (end - p >= 8) {
      const std::uint64_t word = load_word(p);
      const std::uint64_t other = free_format::nonzero_bytes(word ^ 0x2020202020202020ull) &
                                  free_format::nonzero_bytes(word ^ 0x0909090909090909ull);
      if (other != 0) return p + std::countr_zero(other) / 8;
    }
  }
  return free_format::first_non_blank(const_cast<char*>(p), end);
}

// Every form of the path, anywhere on the record and on the records after.
[[gnu::noinline]] Taken take_value_generally(FreeReadState* state, const ValueItem* item, DiagnosticCode* code) {
  if (general_only || item->type == ValueType::character) return Taken::no;
  LogicalUnit* unit = state->unit;
  const char* end = unit->record_end;
  const char* p = after_blanks(unit->column, end);
  if (p == end) {
    const DiagnosticCode failure = next_record_with_value(state);
    if (failure != 0) {
      *code = failure;
      return Taken::failed;
    }
    p = unit->column;
    end = unit->record_end;
  }
  if (*p == ',') {
    // A comma with no value before it, a second comma and a comma that ends
    // the record are null values: the general path takes them.
    if (!state->value_ended) return Taken::no;
    p = after_blanks(p + 1, end);
    if (p == end || *p == ',') return Taken::no;
  }
  Number number;
  const char* after = scan_number(p, end, &number);
  if (after == nullptr) return Taken::no;
  float real = 0.0f;
  std::int32_t integer = 0;
  if (!value_for(number, item->type, &real, &integer)) return Taken::no;
  if (item->type == ValueType::real4) {
    std::memcpy(item->address, &real, sizeof real);
  } else {
    std::memcpy(item->address, &integer, sizeof integer);
  }
  unit->column = const_cast<char*>(after);
  state->value_ended = true;
  count_value_taken();
  return Taken::yes;
}

// The E edit's form after any sign at q, d.ddddddE+dd (E or e, + or -),
// followed by a separator or the record end, by the byte-parallel shape
// test and digit values: the form of most raw data files. One past its
// text, with the value in *real; null when the text has another form or the
// value needs the general path.
inline const char* convert_e_form(const char* q, const char* end, bool negative, float* real) {
  if constexpr (std::endian::native != std::endian::little) return nullptr;
  // Subtle: no length test. A text that runs into the record end fails the
  // shape test at the line end there (see logical_unit.hpp).
  simd_digits::EFormParts parts;
  // The point's place first: other layouts fail there, at one byte.
  if (q[1] != '.' || !simd_digits::e_form_parts(q, &parts) ||
      !ends_number_at_most_at_end(q + 12, end)) {
    return nullptr;
  }
  const auto exponent = static_cast<int>(parts.exponent);
  const int scale = (q[9] == '-' ? -exponent : exponent) - 6;
  // Scales beyond the table, and values near a halfway point (below), are
  // the general path's.
  if (scale < -largest_scale || scale > largest_scale) return nullptr;
  // The sign goes with the power of ten: the product's magnitude, and so
  // its rounding, stays the same.
  return multiply_to_float(parts.mantissa_value, scale, real, negative) ? q + 12 : nullptr;
}

// A plain number after any sign at q, as a real: digits with or without a
// point, at most eight before it and fifteen in all, and an optional
// exponent of E or e, an optional sign and one or two digits; followed by a
// separator or the record end. The digits and the point found by one
// byte-parallel test, their value by byte-parallel multiply-adds
// (simd_digits::decimal_digits). One past its text, or null as above.
inline const char* convert_plain_decimal(const char* q, const char* end, bool negative, float* real) {
  if constexpr (std::endian::native != std::endian::little) return nullptr;
  // The run of digits and points at q, from one byte-parallel test.
  const simd_digits::DecimalMarks marks = simd_digits::decimal_marks(q);
  const auto run = static_cast<unsigned>(std::countr_zero(~(marks.digit | marks.point)));
  const std::uint32_t points = marks.point & ((1u << run) - 1);
  if ((points & (points - 1)) != 0) return nullptr;  // a second point
  const bool has_point = points != 0;
  const unsigned digits = run - static_cast<unsigned>(has_point);
  // Without a point, the run's end.
  const auto whole = static_cast<unsigned>(std::countr_zero(points | (1u << run)));
  // No digit, more than eight before the point, or a run of sixteen bytes
  // that may go on.
  if (digits == 0 || whole > 8 || run >= 16) return nullptr;
  // Below 10^15: exact.
  const simd_digits::DecimalDigits parts = simd_digits::decimal_digits(q, whole, digits);
  const double mantissa = parts.first * exact_double_powers_of_ten[digits > 8 ? digits - 8 : 0] + parts.rest;
  const char* after = q + run;
  if (after > end) return nullptr;  // digits past the record end
  int scale = static_cast<int>(whole) - static_cast<int>(digits);
  if (after != end && (*after | 0x20) == 'e') {
    // One or two digits; a third fails the separator test below.
    const char* e = after + 1;
    const bool exponent_negative = e != end && *e == '-';
    e += static_cast<int>(e != end && (*e == '+' || *e == '-'));
    if (e == end) return nullptr;
    const auto first = static_cast<unsigned char>(e[0] - '0');
    if (first > 9) return nullptr;
    const auto second = static_cast<unsigned char>(e[1] - '0');
    const bool two = e + 1 != end && second <= 9;
    const int exponent = two ? first * 10 + second : first;
    scale += exponent_negative ? -exponent : exponent;
    // Without an exponent the scale lies between -15 and 0.
    if (scale < -largest_scale || scale > largest_scale) return nullptr;
    after = e + 1 + static_cast<int>(two);
  }
  if (!ends_number(after, end)) return nullptr;
  // The sign goes with the power of ten, as in convert_e_form.
  return multiply_to_float(mantissa, scale, real, negative) ? after : nullptr;
}

// A real item's value by convert_plain_decimal, or by a comma that ends the
// value before, from s, the first non-blank of the record at or after its
// column.
Taken take_other_real(FreeReadState* state, const ValueItem* item, DiagnosticCode* code, const char* s) {
  LogicalUnit* const unit = state->unit;
  const char* const end = unit->record_end;
  if (*s == ',') {
    // Subtle: a second comma, or one that ends the record, is a null value;
    // a comma that begins the statement's values is one too.
    if (!state->value_ended) return take_value_generally(state, item, code);
    // Comma-separated values mostly follow their comma at once.
    ++s;
    if (s != end && free_format::is_blank(*s)) s = after_blanks(s, end);
    if (s == end || *s == ',') return take_value_generally(state, item, code);
  }
  const bool negative = *s == '-';
  const char* q = s + sign_length(*s);
  float real;
  // Without a comma, take_value has tried the E edit's form already; after
  // one, the plain decimal's reading takes the E edit's form too. Subtle:
  // trying the E edit's form first there costs a mispredicted branch
  // whenever comma-separated texts mix both forms, as shortest texts do.
  const char* after = q < end ? convert_plain_decimal(q, end, negative, &real) : nullptr;
  if (after == nullptr) return take_value_generally(state, item, code);
  return store_real(state, unit, item, after, real);
}

}  // namespace

// The E edit's form or a plain decimal for a real item, preceded by at
// most fifteen blanks on the record, or by a comma that ends the
// value before; everything else goes to take_value_generally.
Taken take_value(FreeReadState* state, const ValueItem* item, DiagnosticCode* code) {
  if constexpr (std::endian::native == std::endian::little) {
    LogicalUnit* const unit = state->unit;
    const char* const p = unit->column;
    const char* const end = unit->record_end;
    if (item->type == ValueType::real4 && p < end && !general_only) {
      // Blanks only: a tab is taken for the start, fails the forms, and
      // leaves the value to the general path. Sixteen blanks: the sixteenth
      // is taken for the start, likewise.
      const char* s = p + simd_digits::leading_blanks(p);
      if (s >= end) return take_value_generally(state, item, code);
      if (*s != ',') {
        const bool negative = *s == '-';
        const char* q = s + sign_length(*s);
        float real;
        const char* after = convert_e_form(q, end, negative, &real);
        if (after != nullptr) return store_real(state, unit, item, after, real);
      }
      return take_other_real(state, item, code, s);
    }
  }
  return take_value_generally(state, item, code);
}

bool scale_to_float(std::uint64_t mantissa, int scale, float* result) {
  return scale_exactly(mantissa, scale, result);
}

#if QOR_TEST_HOOKS
void set_general_path_only(bool only) { general_only = only; }
std::uint64_t short_path_values_taken() { return values_taken; }

bool convert_plain_number(const char* start, const char* end, PlainNumberValue* value) {
  // The text in a buffer of its own with slack after it, as in a record.
  char block[64 + 8] = {};
  const std::ptrdiff_t length = end - start;
  if (length <= 0 || length >= 64) return false;
  std::memcpy(block, start, static_cast<std::size_t>(length));
  const char* block_end = block + length;
  if (free_format::is_blank(block[0]) || block[0] == ',') return false;
  value->usable = 0;
  // As an item takes it: the E edit's form first.
  const bool negative = block[0] == '-';
  if (convert_e_form(block + sign_length(block[0]), block_end, negative, &value->real) ==
      block_end) {
    value->usable = usable_as_real;
    return true;
  }
  Number number;
  if (convert_plain_decimal(block + sign_length(block[0]), block_end, negative, &value->real) ==
      block_end) {
    value->usable = usable_as_real;
    // An integer is usable for integer items too, by the general scan below.
    if (scan_number(block, block_end, &number) == block_end &&
        value_for(number, ValueType::integer4, &value->real, &value->integer)) {
      value->usable |= usable_as_integer;
    }
    return true;
  }
  if (scan_number(block, block_end, &number) != block_end) return false;
  if (value_for(number, ValueType::real4, &value->real, &value->integer)) value->usable |= usable_as_real;
  if (value_for(number, ValueType::integer4, &value->real, &value->integer)) value->usable |= usable_as_integer;
  return value->usable != 0;
}
#endif

}  // namespace record_values
