#pragma once
// The record path of free-format input: the plain number at the unit's
// column, scanned and converted where it stands by the numeric text
// conversions' own scan and rounding, straight into its element.
//
// Plain numbers only: an optional sign, digits with at most one point, an
// optional exponent part, separated by blanks, tabs, a comma (with or
// without blanks around it) and record ends. Anything else (null values,
// repeat forms, slashes, quotes, logical values, pairs, a number that ends
// at another character, a real too large, an integer with a point or an
// exponent or beyond the 4-byte range, every failure) is left to the general
// path, which takes the value as it always did.
#include <cstdint>

#include "record_io/free_format/free_read_state.hpp"
#include "record_io/value_item.hpp"
#include "runtime_services/diagnostic_code.hpp"

namespace record_values {

enum class Taken : std::uint8_t { no, yes, failed };

// The elements of one item (4-byte integers or reals) by the record path,
// from *address up to end, from the unit's column: *address is advanced past
// those stored. yes: every element stored; no: the general path takes the
// element at *address, from the unit's column, with nothing changed but
// records passed over that held only blanks; failed: a failure of the record
// layer while reading the next record (in *code), which ends the statement.
// Call only when no repeat form, slash or pair is pending.
Taken take_values(FreeReadState* state, ValueType type, char** address, char* end, DiagnosticCode* code);

}  // namespace record_values
