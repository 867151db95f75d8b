#pragma once
// Connecting a unit to a file and ending the connection.
#include <cstddef>

#include "record_io/logical_unit.hpp"
#include "runtime_services/diagnostic_code.hpp"

// The trimmed, resolved name to open; written NUL-terminated into out.
DiagnosticCode for__compute_filename(const char* name, std::size_t name_length, char* out,
                                     std::size_t out_size);
DiagnosticCode for__open_proc(LogicalUnit* unit, const char* name, std::size_t name_length);
DiagnosticCode for__close_proc(LogicalUnit* unit);

// Returns the unit to the not-connected state: name, buffer and handle given back.
void for__reset_unit(LogicalUnit* unit);
