#pragma once
// The whole-record path of free-format input: the plain numbers of the
// current record are found and converted together, and each item takes its
// prepared value through a short path of the per-item call.
//
// Plain numbers only: an optional sign, digits with at most one point, and
// an optional exponent letter E or e with an optional sign and digits,
// separated by blanks, tabs and single commas. Anything else (null values,
// repeat forms, slashes, quotes, logical values, pairs, D and Q exponents,
// numbers the exact conversion below cannot do, every failure) ends the
// preparation there, and the general path takes the value as it always did.
#include <cstdint>
#include <cstring>

#include "record_io/free_read_state.hpp"
#include "record_io/logical_unit.hpp"
#include "record_io/value_item.hpp"
#include "runtime_services/diagnostic_code.hpp"

namespace record_values {

enum class Taken : std::uint8_t { no, yes, failed };

// Test hook: every item takes the general path (false: the default).
void set_general_path_only(bool general_only);
bool general_path_only();
// The number of items that took a prepared value so far; for tests.
std::uint64_t prepared_values_taken();

// Forgets what was prepared: at the beginning of every statement.
inline void forget_prepared(LogicalUnit* unit) {
  unit->record_values.count = 0;
  unit->record_values.next = 0;
  unit->record_values.blank_tail = nullptr;
}

// One item's value from the prepared values; no: the general path takes the
// item, from the same column; failed: a failure of the record layer while
// reading the next record (in *code), which ends the statement.
// Call only when no repeat form, slash or pair is pending.
Taken take_prepared_slowly(FreeReadState* state, const ValueItem* item, DiagnosticCode* code);

extern std::uint64_t values_taken;

// The short path: the next prepared value stands at the column and suits
// the item. (Nothing is ever prepared while the general path is forced.)
inline Taken take_prepared(FreeReadState* state, const ValueItem* item, DiagnosticCode* code) {
  LogicalUnit* unit = state->unit;
  RecordValues* values = &unit->record_values;
  if (values->next < values->count) {
    const PreparedValue* value = &values->values[values->next];
    if (value->from == unit->column && values->record_end == unit->record_end) {
      if (item->type == ValueType::real4 && (value->usable & usable_as_real) != 0) {
        std::memcpy(item->address, &value->real, sizeof value->real);
      } else if (item->type == ValueType::integer4 && (value->usable & usable_as_integer) != 0) {
        std::memcpy(item->address, &value->integer, sizeof value->integer);
      } else {
        return Taken::no;  // the general path takes this very value
      }
      unit->column = const_cast<char*>(value->end);
      state->value_ended = true;
      ++values->next;
      ++values_taken;
      return Taken::yes;
    }
  }
  return take_prepared_slowly(state, item, code);
}

// The exact conversion the path uses: mantissa * 10^scale rounded to the
// nearest 4-byte real; false when it cannot decide (mantissa of 2^53 or
// more, |scale| above 22, or a double rounding that could go wrong).
bool scale_to_float(std::uint64_t mantissa, int scale, float* result);

// One plain number's text [start, end), converted as the path does; false
// when the path would leave it to the general path. For tests.
bool convert_plain_number(const char* start, const char* end, PreparedValue* value);

}  // namespace record_values
