// The record path of free-format input: finding a plain number's text in the
// record and storing its value; the scan and the rounding are the numeric
// text conversions' own.
#include "record_io/free_format/record_values.hpp"

#include <bit>
#include <cstring>

#include "numeric_text/real_fast_rounding.hpp"
#include "numeric_text/real_formats.hpp"
#include "numeric_text/real_text_scan.hpp"
#include "record_io/free_format/free_format_chars.hpp"
#include "record_io/free_format/free_format_scan.hpp"
#include "record_io/logical_unit.hpp"
#include "record_io/simd_digits.hpp"
#include "record_io/test_hooks.hpp"

namespace record_values {
namespace {

using numeric_text::DecimalText;
using numeric_text::SingleFormat;

#if QOR_TEST_HOOKS
bool general_only = false;
#else
constexpr bool general_only = false;
#endif

// What ends a number on this path: a blank, a tab, a comma or the record
// end. (A slash, parenthesis or asterisk after it is the general path's.)
inline bool ends_number(const char* p, const char* end) {
  return p == end || (free_format::class_of(*p) & free_format::class_separator) != 0;
}

// The first character at or after p that is neither blank nor tab, or end.
// Most values are preceded by a few blanks: sixteen bytes at once find them,
// without a branch on their number (which varies with the sign of the
// value). The record buffer's slack makes the bytes safe to read, and the
// line end at end stops the count there.
inline const char* after_blanks(const char* p, const char* end) {
  const unsigned blanks = simd_digits::leading_blanks(p);
  if (blanks < 16) return p + blanks;
  return free_format::first_non_blank(const_cast<char*>(p), end);
}

}  // namespace

Taken take_value(FreeReadState* state, ValueType type, void* target, DiagnosticCode* code) {
  if (general_only) return Taken::no;
  LogicalUnit* const unit = state->unit;
  const char* end = unit->record_end;
  const char* p = after_blanks(unit->column, end);
  if (p == end) {
    // Only blanks remain on the record: the next record with a value, as
    // the general search reads it.
    const DiagnosticCode failure = free_format::skip_blanks(state);
    if (failure != 0) {
      *code = failure;
      return Taken::failed;
    }
    p = unit->column;
    end = unit->record_end;
  }
  if (*p == ',') {
    // A comma with no value before it, a second comma and a comma that ends
    // the record are null values or need the comma rule across records: the
    // general path takes them.
    if (!state->value_ended) return Taken::no;
    // Values are as often written "1,2" as "1, 2": the one byte first.
    p = p[1] == ' ' || p[1] == '\t' ? after_blanks(p + 1, end) : p + 1;
    if (p == end || *p == ',') return Taken::no;
  }
  DecimalText d;
  const auto* const text = reinterpret_cast<const unsigned char*>(p);
  const char* const after = reinterpret_cast<const char*>(numeric_text::scan_decimal<SingleFormat, false, true>(
      text, reinterpret_cast<const unsigned char*>(end), &d));
  if (d.digits == 0 || !ends_number(after, end)) return Taken::no;
  if (type == ValueType::real4) {
    const std::uint64_t bits = numeric_text::nearest_bits<SingleFormat>(d);
    if (bits >= SingleFormat::infinity_bits) return Taken::no;
    const std::uint32_t value = static_cast<std::uint32_t>(bits) | (d.negative ? SingleFormat::sign_bit : 0u);
    std::memcpy(target, &value, sizeof value);
  } else {
    // An integer's digits are head when there are at most 19.
    if (!d.integer_form || d.digits > 19 || d.head > (d.negative ? 2147483648u : 2147483647u)) {
      return Taken::no;
    }
    const auto magnitude = static_cast<std::uint32_t>(d.head);
    const std::uint32_t value = d.negative ? 0u - magnitude : magnitude;
    std::memcpy(target, &value, sizeof value);
  }
  unit->column = const_cast<char*>(after);
  state->value_ended = true;
  return Taken::yes;
}

#if QOR_TEST_HOOKS
void set_general_path_only(bool only) { general_only = only; }
#endif

}  // namespace record_values
