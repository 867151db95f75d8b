#pragma once
// The connection of a unit number to an open file, with its record buffer.
//
// record_buffer, while reading:
//
//   record_buffer          column      record_end   read_ahead                      read_ahead_end
//   |  (consumed bytes)    |  current record   | LF |  later records, bytes read ahead   |  free room ...  |
//                                                                                       buffer_capacity ^
//
// The current record is found in place and never copied; only a line whose end
// has not been read yet is moved to the start of the buffer before the next read.
// The byte at record_end is a line end (LF, or the CR of CR LF): no scan of a
// value's text runs on past it.
//
// While writing, the record area is record_buffer[0 .. record_area); column is
// the next column to write, record_end the end of the record area and
// high_water the number of columns written by data items (0: none).
#include <atomic>
#include <cstdint>

#include "record_io/format_program.hpp"
#include "platform/files.hpp"
#include "record_io/free_format/free_read_state.hpp"
#include "runtime_services/diagnostic_code.hpp"

// Reads of 64 KiB cost the kernel much less per byte than reads of 8 KiB.
inline constexpr std::uint32_t initial_buffer_capacity = 65536;
// The default record length, 132 columns, and room for the CR LF that ends
// a record.
inline constexpr std::uint32_t initial_record_area = 134;
// Zero bytes allocated after buffer_capacity, so that a scanner may load
// words that start inside the record and end past it.
inline constexpr std::uint32_t record_buffer_slack = 64;

struct LogicalUnit {
  std::int32_t unit_number;
  bool connected;
  std::uint8_t branches;     // the StatementBranch flags of the statement in progress
  bool read_only;
  bool disk_file;
  bool stream;               // a pipe or FIFO: a line ends only at LF or at the end of the file
  bool truncate_pending;
  char* file_name;           // NUL-terminated full path; null until first connected
  platform::FileHandle handle;
  std::uint32_t last_system_error;
  std::uint32_t open_system_error;  // the system's error number of the last failed open, kept or not
  std::atomic<std::uint64_t>* bytes_read_into;  // null, or where the bytes read from the file are counted
  char* record_buffer;
  std::uint32_t buffer_capacity;
  std::uint32_t record_area;
  char* column;
  char* record_end;
  std::uint32_t high_water;
  char* read_ahead;
  char* read_ahead_end;
  FormatCursor format_cursor;
  FreeReadState free_state;
};

// What a diagnostic names when a unit has no file name (yet or any more).
inline constexpr char unknown_file_name[] = "\"Unknown\"";

inline const char* for__unit_file_name(const LogicalUnit* unit) {
  return unit->file_name != nullptr ? unit->file_name : unknown_file_name;
}

// A failure the system reported: its error is kept on the unit for the
// system error line that comes before the diagnostic.
inline DiagnosticCode for__system_failure(LogicalUnit* unit, std::uint32_t system_error, ErrorNumber number) {
  unit->last_system_error = system_error;
  return severe_code(number);
}
