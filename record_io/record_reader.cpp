// The record reader: the next line of the file, found in place in the unit's
// read-ahead buffer (see the diagram in logical_unit.hpp).
#include "record_io/record_reader.hpp"

#include <cstddef>
#include <cstring>

#include "platform/files.hpp"
#include "record_io/unit_table.hpp"
#include "runtime_services/memory.hpp"

namespace {

// Doubles the buffer, keeping its content (the bytes read ahead, at its
// start); false when it cannot be had.
bool grow_buffer(LogicalUnit* unit) {
  std::uint32_t capacity = unit->buffer_capacity;
  const std::ptrdiff_t count = unit->read_ahead_end - unit->read_ahead;
  if (capacity > 0x7FFFFFFFu) return false;
  auto* larger = static_cast<char*>(
      for__realloc_vm(unit->record_buffer, std::size_t{capacity} * 2 + record_buffer_slack));
  if (larger == nullptr) return false;
  // The new half is filled by reads; its slack must be defined bytes.
  std::memset(larger + capacity, 0, capacity + record_buffer_slack);
  unit->record_buffer = larger;
  unit->read_ahead = larger;
  unit->read_ahead_end = larger + count;
  unit->buffer_capacity = capacity * 2;
  return true;
}

}  // namespace

// What is left of the read-ahead bytes moves to the front and reads follow.
DiagnosticCode for__get_su_by_reading(LogicalUnit* unit) {
  char* const ahead = unit->read_ahead;
  auto count = static_cast<std::uint32_t>(unit->read_ahead_end - ahead);
  // The start of a line whose end has not been read yet moves to the front.
  char* buffer = unit->record_buffer;
  if (count > 0 && ahead != buffer) std::memmove(buffer, ahead, count);
  unit->read_ahead = buffer;
  unit->read_ahead_end = buffer + count;

  for (;;) {
    std::uint32_t room = unit->buffer_capacity - count;
    if (room == 0) {
      if (!grow_buffer(unit)) return severe_code(err_record_too_long);
      buffer = unit->record_buffer;
      continue;
    }
    std::uint32_t got = 0;
    std::uint32_t error = platform::read_file(unit->handle, buffer + count, room, &got);
    if (error != 0) {
      if (!platform::is_end_of_file_error(error)) return for__system_failure(unit, error, err_read);
      got = 0;
    }
    if (got == 0) {
      if (count == 0) return end_of_file_code;
      // An unterminated last line is a record; the next read reports the end.
      // It gets a line end after it (in the free room or the slack), as every
      // record has, in place of bytes of earlier lines.
      buffer[count] = '\n';
      unit->read_ahead = buffer + count;
      unit->read_ahead_end = buffer + count;
      return for__make_current(unit, buffer, buffer + count);
    }
    if (auto* counted = unit->bytes_read_into) {
      counted->store(counted->load(std::memory_order_relaxed) + got, std::memory_order_relaxed);
    }
    char* fresh = buffer + count;
    count += got;
    // A short read that does not end a line ends the file's last line; on a
    // pipe it is only the part written so far, and the line goes on.
    if (got < room && !unit->stream && buffer[count - 1] != '\n') buffer[count++] = '\n';
    char* lf = const_cast<char*>(byte_scan::find_line_feed(fresh, count - static_cast<std::uint32_t>(fresh - buffer)));
    unit->read_ahead_end = buffer + count;
    if (lf != nullptr) {
      unit->read_ahead = lf + 1;
      return for__make_current(unit, buffer, lf);
    }
    // The buffer grows once it is full (at the top of the loop).
  }
}

void for__count_bytes_read(std::int32_t unit_number, std::atomic<std::uint64_t>* counter) {
  if (unit_number < lowest_unit || unit_number > highest_unit) return;
  LogicalUnit* unit = unit_slot(unit_number).unit;
  if (unit != nullptr) unit->bytes_read_into = counter;
}
