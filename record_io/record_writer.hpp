#pragma once
#include <cstdint>

#include "record_io/logical_unit.hpp"
#include "runtime_services/diagnostic_code.hpp"

// Prepares an empty output record: column at column 1, every column blank, no
// column written yet.
void for__begin_output_record(LogicalUnit* unit);

// Writes column 1 to the high-water column with CR LF, in one piece.
DiagnosticCode for__put_sf(LogicalUnit* unit);

// Enlarges the record area by extra bytes, blank-filled from column on.
DiagnosticCode for__adjust_buffer(LogicalUnit* unit, std::uint32_t extra);
