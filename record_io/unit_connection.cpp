// Connecting a unit to a file by name, and ending the connection: the
// procedures that the open and close statements, the end of a failed
// statement and the close of every unit at the end share.
#include "record_io/unit_connection.hpp"

#include <cstring>

#include "platform/files.hpp"
#include "record_io/unit_table.hpp"
#include "runtime_services/memory.hpp"

namespace {

constexpr std::size_t name_limit = 256;  // characters of a name that are used
constexpr std::size_t path_area = 256;   // the full path must have fewer characters

bool is_trimmed(char c) { return c == ' ' || c == '\0'; }

// The name as given: its first name_limit characters without leading blanks
// and trailing blanks or NULs; returns its length.
std::size_t trim_name(const char* name, std::size_t name_length, char (&trimmed)[name_limit + 1]) {
  std::size_t length = name_length < name_limit ? name_length : name_limit;
  std::size_t first = 0;
  while (first < length && name[first] == ' ') ++first;
  while (length > first && is_trimmed(name[length - 1])) --length;
  std::size_t trimmed_length = length - first;
  std::memcpy(trimmed, name + first, trimmed_length);
  trimmed[trimmed_length] = '\0';
  return trimmed_length;
}

}  // namespace

DiagnosticCode for__compute_filename(const char* name, std::size_t name_length, char* out, std::size_t out_size) {
  char trimmed[name_limit + 1];
  std::size_t trimmed_length = trim_name(name, name_length, trimmed);

  // The full path replaces the name when it fits; otherwise the name is used
  // as it stands.
  if (trimmed_length > 0 && platform::full_path(trimmed, out, out_size < path_area ? out_size : path_area) > 0) {
    return 0;
  }
  if (trimmed_length + 1 > out_size) return severe_code(err_file_name);
  std::memcpy(out, trimmed, trimmed_length + 1);
  return 0;
}

void for__reset_unit(LogicalUnit* unit) {
  if (unit->handle != platform::no_handle && unit->connected) platform::close_file(unit->handle);
  for__free_unit_storage(unit);
  std::int32_t number = unit->unit_number;
  std::memset(static_cast<void*>(unit), 0, sizeof *unit);
  unit->unit_number = number;
  unit->handle = platform::no_handle;
}

DiagnosticCode for__open_proc(LogicalUnit* unit, const char* name, std::size_t name_length) {
  char path[name_limit + 1];
  DiagnosticCode code = for__compute_filename(name, name_length, path, sizeof path);
  if (code != 0) return code;

  // Recorded before the open, so that a failed open's diagnostic shows it.
  std::size_t path_length = std::strlen(path);
  for__free_vm(unit->file_name);
  unit->file_name = static_cast<char*>(for__get_vm(path_length + 1));
  if (unit->file_name == nullptr) return severe_code(err_no_memory);
  std::memcpy(unit->file_name, path, path_length + 1);

  // Only the name as given is checked: the working directory joined in front
  // of it may hold any character. A NUL inside it would end the name the
  // system sees early and open another file: no system takes one in a name.
  char given[name_limit + 1];
  std::size_t given_length = trim_name(name, name_length, given);
  if (std::memchr(given, '\0', given_length) != nullptr || platform::is_invalid_name(given)) {
    return severe_code(err_file_name);
  }

  std::uint32_t error = 0;
  platform::FileHandle handle = platform::open_file(path, platform::Access::read_write, &error);
  if (handle == platform::no_handle && platform::is_access_denied(error)) {
    handle = platform::open_file(path, platform::Access::read_only, &error);
    if (handle != platform::no_handle) unit->read_only = true;
  }
  if (handle == platform::no_handle) {
    unit->open_system_error = error;
    bool keep_error = false;
    auto number = static_cast<ErrorNumber>(platform::open_failure_number(error, &keep_error));
    if (keep_error) return for__system_failure(unit, error, number);
    return severe_code(number);
  }
  unit->handle = handle;
  unit->connected = true;

  if (platform::is_disk_file(handle)) {
    unit->disk_file = true;
    unit->truncate_pending = true;
  }
  unit->stream = platform::is_stream(handle);
  unit->record_buffer = static_cast<char*>(for__get_vm(initial_buffer_capacity + record_buffer_slack));
  if (unit->record_buffer == nullptr) return severe_code(err_no_memory);
  unit->buffer_capacity = initial_buffer_capacity;
  unit->record_area = initial_record_area;
  unit->column = unit->record_buffer;
  unit->record_end = unit->record_buffer + initial_record_area;
  unit->read_ahead = unit->record_buffer;
  unit->read_ahead_end = unit->record_buffer;
  unit->high_water = 0;
  return 0;
}

DiagnosticCode for__close_proc(LogicalUnit* unit) {
  // Output is not buffered, so nothing is held back; read-ahead is dropped.
  std::uint32_t error = platform::close_file(unit->handle);
  unit->handle = platform::no_handle;
  unit->connected = false;
  unit->read_ahead_end = unit->read_ahead;
  // The name stays for the diagnostic; the reset after it gives it back.
  if (error != 0) return for__system_failure(unit, error, err_close);
  for__free_unit_storage(unit);
  return 0;
}
