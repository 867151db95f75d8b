#pragma once
// The short path of free-format input: the plain number at the unit's
// column, converted straight into the item by the per-item call.
//
// Plain numbers only: an optional sign, digits with at most one point, and
// an optional exponent letter E or e with an optional sign and digits,
// separated by blanks, tabs and single commas. Anything else (null values,
// repeat forms, slashes, quotes, logical values, pairs, D and Q exponents,
// numbers the exact conversion below cannot do, every failure) is left
// to the general path, which takes the value as it always did.
#include <cstdint>
#include <cstring>

#include "record_io/free_format/free_read_state.hpp"
#include "record_io/logical_unit.hpp"
#include "record_io/value_item.hpp"
#include "runtime_services/diagnostic_code.hpp"

namespace record_values {

enum class Taken : std::uint8_t { no, yes, failed };

// One item's value by the short path, from the unit's column: yes, stored;
// no: the general path takes the item, from the same column, with nothing
// changed; failed: a failure of the record layer while reading the next
// record (in *code), which ends the statement.
// Call only when no repeat form, slash or pair is pending.
Taken take_value(FreeReadState* state, const ValueItem* item, DiagnosticCode* code);

// The exact conversion the path uses: mantissa * 10^scale rounded to the
// nearest 4-byte real; false when it cannot decide (mantissa of 2^53 or
// more, |scale| above 22, or a double rounding that could go wrong).
bool scale_to_float(std::uint64_t mantissa, int scale, float* result);

}  // namespace record_values
