#pragma once
// The record reader's calls: the next line of a file as the current record.
#include <atomic>
#include <cstdint>

#include "record_io/byte_scan.hpp"
#include "record_io/logical_unit.hpp"
#include "runtime_services/diagnostic_code.hpp"

// The value for__get_su returns at end of file: not a failure of the record
// layer, the status return turns it into a branch or into 24.
inline constexpr DiagnosticCode end_of_file_code = severe_code(err_end_of_file);

inline constexpr char ctrl_z = 26;

// The record from start to the line end at end the current one: a CR just
// before the LF belongs to the line end, and a record of only a Ctrl-Z is
// the end of the file.
inline DiagnosticCode for__make_current(LogicalUnit* unit, char* start, char* end) {
  if (end > start && end[-1] == '\r') --end;
  if (end - start == 1 && *start == ctrl_z) return end_of_file_code;
  unit->column = start;
  unit->record_end = end;
  return 0;
}

// The next record when the read-ahead bytes hold no whole line: reads of
// the file. Out of line, so that the common case below saves no registers.
DiagnosticCode for__get_su_by_reading(LogicalUnit* unit);

// Makes the next record of the file the current one: column at its first
// character, record_end one past its last. Every statement begins here, and
// nearly always finds its line among the bytes read ahead.
inline DiagnosticCode for__get_su(LogicalUnit* unit) {
  char* const ahead = unit->read_ahead;
  const auto count = static_cast<std::uint32_t>(unit->read_ahead_end - ahead);
  char* const lf = const_cast<char*>(byte_scan::find_line_feed(ahead, count));
  if (lf == nullptr) return for__get_su_by_reading(unit);
  unit->read_ahead = lf + 1;
  return for__make_current(unit, ahead, lf);
}

// Adds every byte read from the connected unit's file from now on to counter
// (null: no more counting); the counter is written by the reading thread
// alone and may be read by any.
void for__count_bytes_read(std::int32_t unit_number, std::atomic<std::uint64_t>* counter);
