#pragma once
#include "record_io/logical_unit.hpp"
#include "runtime_services/diagnostic_code.hpp"

// The value for__get_su returns at end of file: not a failure of the record
// layer, the status return turns it into a branch or into 24.
inline constexpr DiagnosticCode end_of_file_code = severe_code(err_end_of_file);

// Makes the next record of the file the current one: column at its first
// character, record_end one past its last.
DiagnosticCode for__get_su(LogicalUnit* unit);

// Adds every byte read from the connected unit's file from now on to counter
// (null: no more counting); the counter is written by the reading thread
// alone and may be read by any.
void for__count_bytes_read(std::int32_t unit_number, std::atomic<std::uint64_t>* counter);
