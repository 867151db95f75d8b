// The record writer: one system write per record, CR LF appended, and the cut
// of an older, longer file after the first record.
#include "record_io/record_writer.hpp"

#include <cstddef>
#include <cstring>

#include "platform/files.hpp"
#include "runtime_services/memory.hpp"

void for__begin_output_record(LogicalUnit* unit) {
  unit->read_ahead = unit->record_buffer;
  unit->read_ahead_end = unit->record_buffer;
  std::memset(unit->record_buffer, ' ', unit->record_area);
  unit->column = unit->record_buffer;
  unit->record_end = unit->record_buffer + unit->record_area;
  unit->high_water = 0;
}

DiagnosticCode for__adjust_buffer(LogicalUnit* unit, std::uint32_t extra) {
  std::uint32_t area = unit->record_area + extra;
  if (area < unit->record_area) return severe_code(err_record_overflow);
  std::size_t column_offset = static_cast<std::size_t>(unit->column - unit->record_buffer);
  if (area > unit->buffer_capacity) {
    const std::ptrdiff_t read_ahead_count = unit->read_ahead_end - unit->read_ahead;
    auto* larger = static_cast<char*>(for__realloc_vm(unit->record_buffer, std::size_t{area} + record_buffer_slack));
    if (larger == nullptr) return severe_code(err_record_overflow);
    std::memset(larger + area, 0, record_buffer_slack);
    unit->record_buffer = larger;
    unit->buffer_capacity = area;
    unit->read_ahead = larger;
    unit->read_ahead_end = larger + read_ahead_count;
  }
  unit->column = unit->record_buffer + column_offset;
  if (column_offset < area) std::memset(unit->column, ' ', area - column_offset);
  unit->record_area = area;
  unit->record_end = unit->record_buffer + area;
  return 0;
}

DiagnosticCode for__put_sf(LogicalUnit* unit) {
  std::uint32_t length = unit->high_water;
  if (length + 4 > unit->buffer_capacity) {
    if (for__adjust_buffer(unit, 512) != 0 && for__adjust_buffer(unit, 4) != 0) {
      return severe_code(err_record_overflow);
    }
  }
  char* record = unit->record_buffer;
  record[length] = '\r';
  record[length + 1] = '\n';
  std::uint32_t written = 0;
  std::uint32_t error = platform::write_file(unit->handle, record, length + 2, &written);
  if (error != 0) {
    // A record is whole or absent: a part already written is cut off again.
    // Should the cut fail too, the write's error is the one reported.
    if (written > 0 && unit->disk_file) platform::cut_back(unit->handle, written);
    return for__system_failure(unit, error, err_write);
  }
  if (unit->truncate_pending) {
    error = platform::cut_file(unit->handle);
    unit->truncate_pending = false;
    if (error != 0) return for__system_failure(unit, error, err_write);
  }
  unit->record_end = unit->record_buffer + unit->record_area;
  return 0;
}
