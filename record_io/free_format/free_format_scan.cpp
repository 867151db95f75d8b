// Finding the values of a free-format read in the unit's current record:
// blanks, separators, null values, repeat forms, the slash, logical, quoted
// and numeric text, and the rest of a parenthesised pair.
#include <cstdint>
#include <cstring>

#include "record_io/free_format/free_format_chars.hpp"
#include "record_io/free_format/free_format_scan.hpp"
#include "record_io/logical_unit.hpp"
#include "numeric_text/numeric_text.hpp"
#include "record_io/record_reader.hpp"

using namespace free_format;

namespace {

constexpr DiagnosticCode syntax_error = severe_code(err_list_syntax);
constexpr DiagnosticCode conversion_error = severe_code(err_input_conversion);

// The longest quoted text; one character more is a syntax error.
constexpr std::int32_t quoted_text_limit = static_cast<std::int32_t>(quote_buffer_size) - 1;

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

// Acts on the character at column, which is not blank: a value, a separator
// or a mark, once next_value has passed over the blanks before it.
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
      // A comma just after the parenthesis separates, also when the comma
      // before it was taken as a separator already.
      state->conditions = (state->conditions | cond_pair_open) & ~std::uint32_t{cond_comma_taken};
      state->value_ended = true;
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

DiagnosticCode free_format::skip_blanks(FreeReadState* state) {
  LogicalUnit* unit = state->unit;
  for (;;) {
    char* p = first_non_blank(unit->column, unit->record_end);
    unit->column = p;
    if (p != unit->record_end) return 0;
    DiagnosticCode code = for__get_su(unit);
    if (code != 0) return code;
  }
}

DiagnosticCode free_format::next_value(FreeReadState* state) {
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

DiagnosticCode free_format::swallow_imaginary_part(FreeReadState* state) {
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
