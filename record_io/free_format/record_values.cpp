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
#include "record_io/byte_scan.hpp"
#include "record_io/logical_unit.hpp"
#include "record_io/record_reader.hpp"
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

// The plain number whose text begins at p and ends where a separator or the
// record end follows, stored at target: where its text ends, or null (and
// nothing stored) when it is no plain number that this path takes. The byte
// at mark ends every number, as the scan's marked text needs: the separator
// after the field (then the text must end there), or the record end.
inline const char* take_number(ValueType type, const char* p, const char* mark, const char* end, void* target) {
  DecimalText d;
  const auto* const scanned = numeric_text::scan_decimal<SingleFormat, false, true>(
      reinterpret_cast<const unsigned char*>(p), reinterpret_cast<const unsigned char*>(mark), &d);
  const char* const after = reinterpret_cast<const char*>(scanned);
  if (d.digits == 0 || (mark != end ? after != mark : !ends_number(after, end))) return nullptr;
  if (type == ValueType::real4) {
    const std::uint64_t bits = numeric_text::nearest_bits<SingleFormat>(d);
    if (bits >= SingleFormat::infinity_bits) return nullptr;
    const std::uint32_t value = static_cast<std::uint32_t>(bits) | (d.negative ? SingleFormat::sign_bit : 0u);
    std::memcpy(target, &value, sizeof value);
  } else {
    // An integer's digits are head when there are at most 19.
    if (!d.integer_form || d.digits > 19 || d.head > (d.negative ? 2147483648u : 2147483647u)) return nullptr;
    const auto magnitude = static_cast<std::uint32_t>(d.head);
    const std::uint32_t value = d.negative ? 0u - magnitude : magnitude;
    std::memcpy(target, &value, sizeof value);
  }
  return after;
}

// The loop over an item's elements. The fields of the 64 bytes from the
// column are found at once, from their separators: every value's scan then
// begins where its field does, not where the scan before it stopped, so the
// scans of a record's values overlap in the processor. The column and the
// comma rule's flag are kept in registers and written back where the loop
// stops.
inline Taken take_all(FreeReadState* state, ValueType type, char** address, char* elements_end,
                      DiagnosticCode* code) {
  LogicalUnit* const unit = state->unit;
  const char* column = unit->column;  // after the last value taken
  const char* end = unit->record_end;
  bool value_ended = state->value_ended;
  char* target = *address;
  Taken taken = Taken::yes;
  while (target != elements_end) {
    const auto room = static_cast<std::size_t>(end - column);
    std::uint64_t commas;
    std::uint64_t separators = byte_scan::separator_marks(column, room, &commas);
    if (room < 64) {
      // The record ends in the window: what lies beyond separates.
      const std::uint64_t beyond = ~std::uint64_t{0} << room;
      separators |= beyond;
      commas &= ~beyond;
    }
    // A field begins after a separator, or at the column (which is after a
    // value, or at a record's first character that is not blank); it ends at
    // the next separator. Every end has its start before it.
    std::uint64_t starts = ~separators & ((separators << 1) | 1u);
    std::uint64_t ends = separators & ~((separators << 1) | 1u);
    const char* taken_to = column;  // after the last value taken from the window
    while (starts != 0) {
      const char* const field = column + std::countr_zero(starts);
      if (commas != 0) {
        // Before a value, one comma after a value; else a null value (a
        // comma with no value before it, or two commas): the general path's.
        const std::uint64_t gap_commas = commas & ((std::uint64_t{1} << (field - column)) - 1);
        if (gap_commas != 0 && (!value_ended || (gap_commas & (gap_commas - 1)) != 0)) {
          taken = Taken::no;
          break;
        }
        commas ^= gap_commas;
      }
      // The window's last field may go on past it: it is then scanned where
      // it stands, up to the record end.
      const char* const after =
          take_number(type, field, ends != 0 ? column + std::countr_zero(ends) : end, end, target);
      if (after == nullptr) {
        taken = Taken::no;
        break;
      }
      taken_to = after;
      value_ended = true;
      target += 4;
      if (target == elements_end) break;
      starts &= starts - 1;
      ends &= ends - 1;
    }
    const bool past_window = taken_to - column >= 64;
    if (taken != Taken::yes || target == elements_end || past_window || (room > 64 && taken_to != column)) {
      // Stopped, or the record goes on past what was taken: the next window
      // begins after the last value taken.
      column = taken_to;
      if (taken != Taken::yes) break;
      continue;
    }
    if (room > 64) {
      // Nothing but separators in the window: passed over when they are
      // blanks only, as a comma must be seen with the field after it.
      if (commas != 0) {
        taken = Taken::no;
        break;
      }
      column += 64;
      continue;
    }
    // Only separators remain on the record. A comma among them is for the
    // general path (a null value, or the comma rule across records); else
    // the next record, whose blanks the next window passes over.
    column = taken_to;
    if (commas != 0) {
      taken = Taken::no;
      break;
    }
    unit->column = const_cast<char*>(end);
    const DiagnosticCode failure = for__get_su(unit);
    if (failure != 0) {
      *code = failure;
      taken = Taken::failed;
      break;
    }
    column = unit->column;
    end = unit->record_end;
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
