// Finding the values of a free-format read in the unit's current record:
// blanks, separators, null values, repeat forms, the slash, logical, quoted
// and numeric text, and the rest of a parenthesised pair.
#include <bit>
#include <cstdint>
#include <cstring>

#include "record_io/free_format.hpp"
#include "record_io/logical_unit.hpp"
#include "record_io/numeric_text.hpp"
#include "record_io/record_reader.hpp"

namespace {

constexpr DiagnosticCode syntax_error = severe_code(err_list_syntax);
constexpr DiagnosticCode conversion_error = severe_code(err_input_conversion);

// The longest quoted text; one character more is a syntax error.
constexpr std::int32_t quoted_text_limit = static_cast<std::int32_t>(quote_buffer_size) - 1;

// Character classes, one table lookup per character on the per-value path.
enum CharClass : std::uint8_t {
  class_digit = 1u << 0,
  class_sign = 1u << 1,
  class_point = 1u << 2,
  class_exponent = 1u << 3,     // D, E, Q in either case
  class_numeric_end = 1u << 4,  // blank, tab, comma, slash, closing parenthesis, asterisk
  class_logical_end = 1u << 5,  // the same without the asterisk
  class_true_false = 1u << 6,   // T, t, F, f
};

constexpr std::uint8_t numeric_characters = class_digit | class_sign | class_point | class_exponent;

struct CharTable {
  std::uint8_t of[256];
};

constexpr void mark(CharTable& table, const char* characters, std::uint8_t kind) {
  for (; *characters != '\0'; ++characters) table.of[static_cast<unsigned char>(*characters)] |= kind;
}

constexpr CharTable make_char_table() {
  CharTable table{};
  mark(table, "0123456789", class_digit);
  mark(table, "+-", class_sign);
  mark(table, ".", class_point);
  mark(table, "DEQdeq", class_exponent);
  mark(table, " \t,/)*", class_numeric_end);
  mark(table, " \t,/)", class_logical_end);
  mark(table, "TtFf", class_true_false);
  return table;
}

constexpr CharTable char_table = make_char_table();

inline std::uint8_t class_of(char c) { return char_table.of[static_cast<unsigned char>(c)]; }

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

// High bit of each byte of word that is not zero; exact, no carry between bytes.
inline std::uint64_t nonzero_bytes(std::uint64_t word) {
  constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
  return (((word & low7) + low7) | word) & ~low7;
}

// The first character in [p, end) that is neither blank nor tab, or end.
// Eight characters at a time: a byte is "other" when it differs from both ' '
// and '\t'.
inline char* first_non_blank(char* p, const char* end) {
  constexpr std::uint64_t blanks = 0x2020202020202020ull;
  constexpr std::uint64_t tabs = 0x0909090909090909ull;
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    std::uint64_t other = nonzero_bytes(word ^ blanks) & nonzero_bytes(word ^ tabs);
    if (other != 0) {
      int bit = std::endian::native == std::endian::little ? std::countr_zero(other) : std::countl_zero(other);
      return p + bit / 8;
    }
    p += 8;
  }
  while (p != end && is_blank(*p)) ++p;
  return p;
}

// The outcome of acting on one character of the search: a value (or null
// value, or slash) found, a failure, or a separator passed over after which
// the search goes on with the blanks that follow.
constexpr DiagnosticCode search_goes_on = 1;

void set_null_value(FreeReadState* state) { state->conditions |= cond_null_value; }

// Logical text: from its letter to the first blank, tab, comma, slash or
// closing parenthesis; only the letter is converted.
DiagnosticCode take_logical_text(FreeReadState* state, char* letter) {
  LogicalUnit* unit = state->unit;
  const char* end = unit->record_end;
  char* p = letter + 1;
  while (p != end && (class_of(*p) & class_logical_end) == 0) ++p;
  unit->column = p;
  state->text_start = letter;
  state->text_length = 1;
  state->conditions |= cond_logical_text;
  state->value_ended = true;
  return 0;
}

// Quoted text, collected into quote_buffer, possibly over several records.
// Subtle: a closing mark that ends its record closes the text; the next
// record is not looked at to see whether the mark was doubled.
DiagnosticCode take_quoted_text(FreeReadState* state, char* opening) {
  LogicalUnit* unit = state->unit;
  const char closing = *opening;
  char* out = state->quote_buffer;
  std::int32_t length = 0;
  char* p = opening + 1;
  const char* end = unit->record_end;
  for (;;) {
    while (p != end) {
      char c = *p++;
      if (c == closing) {
        if (p == end || *p != closing) {
          unit->column = p;
          state->text_start = out;
          state->text_length = length;
          state->conditions |= cond_quoted_text;
          state->value_ended = true;
          return 0;
        }
        ++p;  // a doubled mark stands for one
      }
      if (length == quoted_text_limit) return syntax_error;
      out[length++] = c;
    }
    // A record end adds no character; the text goes on in the next record.
    unit->column = p;
    DiagnosticCode code = for__get_su(unit);
    if (code != 0) return code;
    p = unit->column;
    end = unit->record_end;
  }
}

[[gnu::noinline]] DiagnosticCode take_value(FreeReadState* state, bool after_repeat_count);

// A repeat form r*: p is the asterisk, the count's text runs from start to it.
DiagnosticCode take_repeat_form(FreeReadState* state, const char* start, char* asterisk) {
  std::int32_t count = 0;
  if (cvt_text_to_integer(start, static_cast<std::int32_t>(asterisk - start), &count) != cvt_ok) {
    return conversion_error;
  }
  // A count of 1 or less supplies the current item only.
  state->repeat_left = count > 1 ? count - 1 : 0;
  state->value_ended = true;  // the asterisk ends a value for the comma rule
  LogicalUnit* unit = state->unit;
  char* p = asterisk + 1;
  unit->column = p;
  if (p == unit->record_end) {
    set_null_value(state);
    return 0;
  }
  if (is_blank(*p) || *p == ',') {
    if (*p == ',') state->value_ended = false;
    unit->column = p + 1;
    set_null_value(state);
    return 0;
  }
  // The value starts right after the asterisk, with no blanks passed over.
  return take_value(state, true);
}

// Numeric text: digits, signs, at most one point and at most one exponent
// letter (not first), up to a blank, tab, comma, slash, closing parenthesis,
// asterisk or the record end. Converted later where it stands.
inline DiagnosticCode take_numeric_text(FreeReadState* state, char* start, bool after_repeat_count) {
  LogicalUnit* unit = state->unit;
  const char* end = unit->record_end;
  if (class_of(*start) & class_exponent) return syntax_error;
  char* p = start;
  std::uint8_t seen = 0;
  std::uint8_t repeated = 0;  // classes met twice: a second point or exponent letter
  while (p != end) {
    std::uint8_t kind = class_of(*p);
    if ((kind & numeric_characters) == 0) break;
    repeated |= kind & seen;
    seen |= kind;
    ++p;
  }
  if (repeated & (class_point | class_exponent)) return syntax_error;
  if (p != end) {
    if ((class_of(*p) & class_numeric_end) == 0) return syntax_error;
    if (*p == '*') {
      // Subtle: an asterisk first is "numeric text" of no characters. A repeat
      // form whose value is itself a repeat form is taken as a syntax error.
      if (p == start || after_repeat_count) return syntax_error;
      return take_repeat_form(state, start, p);
    }
  }
  unit->column = p;
  state->text_start = start;
  state->text_length = static_cast<std::int32_t>(p - start);
  std::uint32_t conditions = cond_numeric_text;
  if (seen & class_point) conditions |= cond_has_point;
  if ((seen & (class_point | class_exponent)) == 0) conditions |= cond_integer_form;
  state->conditions |= conditions;
  state->value_ended = true;
  return 0;
}

// Acts on the character at column, which is not blank (step 2 of the search).
DiagnosticCode take_value(FreeReadState* state, bool after_repeat_count) {
  LogicalUnit* unit = state->unit;
  char* p = unit->column;
  switch (*p) {
    case ',':
      unit->column = p + 1;
      if ((state->conditions & cond_comma_taken) != 0 || !state->value_ended) {
        state->value_ended = false;
        set_null_value(state);
        return 0;
      }
      state->conditions |= cond_comma_taken;
      state->value_ended = false;
      return search_goes_on;
    case '/':
      unit->column = p + 1;
      state->conditions |= cond_slash_seen;
      return 0;
    case '(':
      if (state->conditions & cond_pair_open) return syntax_error;
      unit->column = p + 1;
      state->conditions |= cond_pair_open;
      state->value_ended = true;  // a comma just after the parenthesis separates
      return search_goes_on;
    case ')':
      return syntax_error;
    case '\'':
    case '"':
      return take_quoted_text(state, p);
    case 'T':
    case 't':
    case 'F':
    case 'f':
      return take_logical_text(state, p);
    case '.':
      if (p + 1 != unit->record_end && (class_of(p[1]) & class_true_false) != 0) {
        return take_logical_text(state, p + 1);
      }
      return take_numeric_text(state, p, after_repeat_count);
    default:
      return take_numeric_text(state, p, after_repeat_count);
  }
}

// Shape of the rest of a pair on one record: , [sign] digits [. digits]
// [exponent letter digits] ). Returns one past the closing parenthesis, or
// null when the text does not have the shape.
char* match_imaginary_part(char* p, const char* end) {
  auto digits = [&](char* q) {
    while (q != end && (class_of(*q) & class_digit)) ++q;
    return q;
  };
  if (p == end || *p != ',') return nullptr;
  ++p;
  if (p != end && (class_of(*p) & class_sign)) ++p;
  char* q = digits(p);
  if (q == p) return nullptr;
  p = q;
  if (p != end && *p == '.') p = digits(p + 1);
  if (p != end && (class_of(*p) & class_exponent)) {
    q = digits(p + 1);
    if (q == p + 1) return nullptr;
    p = q;
  }
  if (p == end || *p != ')') return nullptr;
  return p + 1;
}

}  // namespace

DiagnosticCode skip_blanks(FreeReadState* state) {
  LogicalUnit* unit = state->unit;
  for (;;) {
    char* p = first_non_blank(unit->column, unit->record_end);
    unit->column = p;
    if (p != unit->record_end) return 0;
    DiagnosticCode code = for__get_su(unit);
    if (code != 0) return code;
  }
}

DiagnosticCode next_value(FreeReadState* state) {
  state->conditions &= cond_slash_seen | cond_pair_open;
  LogicalUnit* unit = state->unit;
  for (;;) {
    char* p = first_non_blank(unit->column, unit->record_end);
    unit->column = p;
    if (p == unit->record_end) {
      DiagnosticCode code = for__get_su(unit);
      if (code != 0) return code;
      continue;
    }
    // Most values are numbers that begin with a digit or a sign. Subtle: a
    // repeat form followed by a parenthesis goes on searching, too.
    DiagnosticCode code = (class_of(*p) & (class_digit | class_sign)) != 0 ? take_numeric_text(state, p, false)
                                                                          : take_value(state, false);
    if (code != search_goes_on) return code;
  }
}

DiagnosticCode for__swallow_imaginary_part(FreeReadState* state) {
  state->conditions &= ~cond_pair_open;
  // Subtle: passing over blanks may read a further record, and the repeat
  // form's text still supplies later items; keep a copy of it first (a number
  // too long for the copy is a syntax error at once).
  if (state->repeat_left > 0 && state->text_start != state->quote_buffer) {
    if (state->text_length > static_cast<std::int32_t>(quote_buffer_size)) return syntax_error;
    std::memcpy(state->quote_buffer, state->text_start, static_cast<std::size_t>(state->text_length));
    state->text_start = state->quote_buffer;
  }
  DiagnosticCode code = skip_blanks(state);
  if (code != 0) return code;
  LogicalUnit* unit = state->unit;
  char* rest_end = match_imaginary_part(unit->column, unit->record_end);
  if (rest_end == nullptr) {
    state->failure = syntax_error;
    return 0;
  }
  unit->column = rest_end;
  state->value_ended = true;
  return 0;
}

namespace {

// Powers of ten that a 4-byte real holds exactly.
constexpr float exact_powers_of_ten[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
constexpr std::uint64_t powers_of_ten[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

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
    mantissa = mantissa * powers_of_ten[n] + value;
    count += n;
    p += n;
    if (n < 8) return count;
  }
}

}  // namespace

// The short path for a real item: a plain number on the current record, such
// as '-9.433050E+03', scanned and converted in one pass. Everything else -
// other characters, repeat forms, long exponents, a value on a later record -
// is left to the general search, which starts again from the same column; so
// this path never changes the state unless it takes the value.
bool for__take_simple_real(FreeReadState* state, float* value, DiagnosticCode* failure) {
  LogicalUnit* unit = state->unit;
  const char* end = unit->record_end;
  char* start = first_non_blank(unit->column, end);
  const char* p = start;
  if (p == end) return false;
  // Without a branch: signs come in no order a predictor could learn.
  bool negative = *p == '-';
  p += negative | (*p == '+');
  std::uint32_t short_mantissa;
  int short_exponent;
  if (match_e_form(p, end, &short_mantissa, &short_exponent) && short_exponent - 6 >= -10 &&
      short_exponent - 6 <= 10) {
    // Seven digits and a power of ten that a 4-byte real holds exactly.
    int scale = short_exponent - 6;
    float m = static_cast<float>(short_mantissa);
    float result = scale >= 0 ? m * exact_powers_of_ten[scale] : m / exact_powers_of_ten[-scale];
    *value = negative ? -result : result;
    p += 12;
    state->conditions = (state->conditions & (cond_slash_seen | cond_pair_open)) | cond_numeric_text | cond_has_point;
    state->text_start = start;
    state->text_length = static_cast<std::int32_t>(p - start);
    state->value_ended = true;
    unit->column = const_cast<char*>(p);
    return true;
  }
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
    float m = static_cast<float>(mantissa);
    result = scale >= 0 ? m * exact_powers_of_ten[scale] : m / exact_powers_of_ten[-scale];
  } else {
    if (cvt_text_to_ieee_s(start, static_cast<std::int32_t>(p - start), &result) != cvt_ok) {
      *failure = conversion_error;
      result = 0.0f;
    }
    negative = false;  // the conversion applied the sign
  }
  *value = negative ? -result : result;

  state->conditions = (state->conditions & (cond_slash_seen | cond_pair_open)) | cond_numeric_text |
                      (point ? cond_has_point : 0u) | (point || has_exponent ? 0u : cond_integer_form);
  state->text_start = start;
  state->text_length = static_cast<std::int32_t>(p - start);
  state->value_ended = true;
  unit->column = const_cast<char*>(p);
  return true;
}
