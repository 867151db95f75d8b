// The record path of free-format input: finding a plain number's text in the
// record and storing its value; the scan and the rounding are the numeric
// text conversions' own.
#include "record_io/free_format/record_values.hpp"

#include <bit>
#include <cstring>

#include "numeric_text/real_fast_rounding.hpp"
#include "numeric_text/real_formats.hpp"
#include "numeric_text/real_text_scan.hpp"
#include "record_io/byte_scan.hpp"
#include "record_io/free_format/free_format_chars.hpp"
#include "record_io/free_format/free_format_scan.hpp"
#include "record_io/logical_unit.hpp"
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
  const unsigned blanks = byte_scan::leading_blanks(p);
  if (blanks < 16) return p + blanks;
  return free_format::first_non_blank(const_cast<char*>(p), end);
}

// One element's value at p (after the previous value or at the record's
// start), stored at target: where its text ends, or nullptr when the general
// path takes it. The scan and the store are all of it; the caller keeps the
// column.
inline const char* take_one(ValueType type, const char* p, const char* end, bool value_ended, void* target) {
  if (*p == ',') {
    // A comma with no value before it, a second comma and a comma that ends
    // the record are null values or need the comma rule across records: the
    // general path takes them.
    if (!value_ended) return nullptr;
    // Values are as often written "1,2" as "1, 2": the one byte first.
    p = p[1] == ' ' || p[1] == '\t' ? after_blanks(p + 1, end) : p + 1;
    if (p == end || *p == ',') return nullptr;
  }
  DecimalText d;
  const auto* const text = reinterpret_cast<const unsigned char*>(p);
  const char* const after = reinterpret_cast<const char*>(numeric_text::scan_decimal<SingleFormat, false, true>(
      text, reinterpret_cast<const unsigned char*>(end), &d));
  if (d.digits == 0 || !ends_number(after, end)) return nullptr;
  if (type == ValueType::real4) {
    const std::uint64_t bits = numeric_text::nearest_bits<SingleFormat>(d);
    if (bits >= SingleFormat::infinity_bits) return nullptr;
    const std::uint32_t value = static_cast<std::uint32_t>(bits) | (d.negative ? SingleFormat::sign_bit : 0u);
    std::memcpy(target, &value, sizeof value);
  } else {
    // An integer's digits are head when there are at most 19.
    if (!d.integer_form || d.digits > 19 || d.head > (d.negative ? 2147483648u : 2147483647u)) {
      return nullptr;
    }
    const auto magnitude = static_cast<std::uint32_t>(d.head);
    const std::uint32_t value = d.negative ? 0u - magnitude : magnitude;
    std::memcpy(target, &value, sizeof value);
  }
  return after;
}

// The loop over an item's elements, with the column and the comma rule's
// flag kept in registers and written back once, where the loop stops.
inline Taken take_all(FreeReadState* state, ValueType type, char** address, char* elements_end,
                      DiagnosticCode* code) {
  LogicalUnit* const unit = state->unit;
  const char* column = unit->column;
  const char* end = unit->record_end;
  bool value_ended = state->value_ended;
  char* target = *address;
  Taken taken = Taken::yes;
  while (target != elements_end) {
    const char* p = after_blanks(column, end);
    if (p == end) {
      // Only blanks remain on the record: the next record with a value, as
      // the general search reads it.
      unit->column = const_cast<char*>(column);
      const DiagnosticCode failure = free_format::skip_blanks(state);
      if (failure != 0) {
        *code = failure;
        taken = Taken::failed;
        break;
      }
      p = unit->column;
      column = p;
      end = unit->record_end;
    }
    const char* const after = take_one(type, p, end, value_ended, target);
    if (after == nullptr) {
      taken = Taken::no;
      break;
    }
    column = after;
    value_ended = true;
    target += 4;
  }
  if (taken != Taken::failed) unit->column = const_cast<char*>(column);
  state->value_ended = value_ended;
  *address = target;
  return taken;
}

}  // namespace

Taken take_values(FreeReadState* state, ValueType type, char** address, char* end, DiagnosticCode* code) {
  if (general_only) return Taken::no;
  return take_all(state, type, address, end, code);
}

#if QOR_TEST_HOOKS
void set_general_path_only(bool only) { general_only = only; }
#endif

}  // namespace record_values
