#pragma once
// The steps a fixed-field statement is made of, shared by its entry points.
#include "record_io/logical_unit.hpp"
#include "record_io/value_item.hpp"
#include "runtime_services/diagnostic_code.hpp"

// Clears the unit's cursor for a new statement over program.
void for__begin_format(LogicalUnit* unit, const FormatProgram* program, bool writing, bool internal_record);

// Finds the field for the next item, ending the record and starting the
// program over at its reversion point when the program runs out (60 when the
// pass held no data item).
DiagnosticCode for__next_field(LogicalUnit* unit);

// After the last item: performs the skips and groups up to the next data item
// or the program end.
void for__finish_format(LogicalUnit* unit);

// Moves the current field between the record and the item.
DiagnosticCode for__get_field(LogicalUnit* unit, const ValueItem* item);
DiagnosticCode for__put_field(LogicalUnit* unit, const ValueItem* item);
