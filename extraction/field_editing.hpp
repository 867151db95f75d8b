#pragma once
// Moving one field between the record and its item.
#include <cstdint>

#include "record_io/format_program.hpp"
#include "record_io/logical_unit.hpp"
#include "record_io/value_item.hpp"
#include "runtime_services/diagnostic_code.hpp"

// Moves the cursor's current field between the record and the item.
DiagnosticCode for__get_field(LogicalUnit* unit, const ValueItem* item);
DiagnosticCode for__put_field(LogicalUnit* unit, const ValueItem* item);

// Input conversion of a field of `length` characters into an item. A
// character item of length L takes the rightmost L characters when L is
// shorter, else the field followed by blanks. Numeric items are not read from
// fixed fields in this system: 64.
DiagnosticCode for__cvt_value(const char* text, std::uint32_t length, const ValueItem* item);

// Output conversion of an item into the cursor's current field, w columns at
// destination. Returns the conversion status: cvt_field_filled_with_asterisks
// also for an item whose type the field cannot show; the caller does not
// report it.
int for__format_value(const ValueItem* item, const FormatCursor* cursor, char* destination);
