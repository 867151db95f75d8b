#pragma once
// Walking a unit's FormatProgram during one fixed-field statement.
#include "record_io/format_program.hpp"
#include "record_io/logical_unit.hpp"
#include "runtime_services/diagnostic_code.hpp"

// Clears the unit's cursor for a new statement over program.
void for__begin_format(LogicalUnit* unit, const FormatProgram* program, bool writing, bool internal_record);

enum class FormatStop : std::uint8_t { data_item, program_end };

// Advances the unit's cursor from its item index, performing skips and group
// items, to the next data item (its field then in the cursor) or the program end.
FormatStop for__interp_fmt(LogicalUnit* unit);

// Finds the field for the next item, ending the record and starting the
// program over at its reversion point when the program runs out (60 when the
// pass held no data item).
DiagnosticCode for__next_field(LogicalUnit* unit);

// After the last item: performs the skips and groups up to the next data item
// or the program end.
void for__finish_format(LogicalUnit* unit);
