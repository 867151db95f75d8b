// The end of a statement that met a failure: hand it back to a branch the
// statement names, or report it.
#include "record_io/statement_end.hpp"

#include <cstring>

#include "record_io/statement.hpp"
#include "record_io/unit_connection.hpp"
#include "record_io/unit_table.hpp"
#include "runtime_services/diagnostics.hpp"

namespace {

// A diagnostic names at most 259 characters of the file: the longest path
// the Windows file services take (MAX_PATH, 260 with its terminator).
constexpr std::size_t name_area = 260;

}  // namespace

IoStatus for__io_return(IoAction action, DiagnosticCode code, DiagnosticCode handled, LogicalUnit* unit) {
  // Copied first: resetting or closing the unit gives its name back.
  char name[name_area];
  const char* recorded = for__unit_file_name(unit);
  std::size_t length = std::strlen(recorded);
  if (length > name_area - 1) length = name_area - 1;
  std::memcpy(name, recorded, length);
  name[length] = '\0';

  std::int32_t unit_number = unit->unit_number;
  bool end_of_file = code_number(code) == err_end_of_file;
  bool reported = false;
  int status;
  if ((unit->branches & branch_err) != 0) {
    unit->last_system_error = 0;
    if (end_of_file) {
      status = -1;
    } else {
      status = static_cast<int>(code_number(handled));
    }
  } else if ((unit->branches & branch_end) != 0 && end_of_file) {
    status = -1;
  } else {
    reported = true;
    if (unit->last_system_error != 0) {
      for__write_system_error_line(unit->last_system_error);
      unit->last_system_error = 0;
    }
    status = static_cast<int>(code_number(code));
  }

  switch (action) {
    case io_leave:
      break;
    case io_release:
      for__release_lun(unit_number);
      break;
    case io_reset:
      for__reset_unit(unit);
      for__release_lun(unit_number);
      break;
    case io_close:
      if (unit->connected) for__close_proc(unit);
      for__discard_lun(unit_number);
      break;
  }

  if (reported) for__issue_diagnostic(code, 2, static_cast<int>(unit_number), name);
  return static_cast<IoStatus>(static_cast<std::int16_t>(status));
}

IoStatus for__io_return_unitless(DiagnosticCode code, std::int32_t unit_number, std::uint32_t branches) {
  bool end_of_file = code_number(code) == err_end_of_file;
  if ((branches & branch_err) != 0) return end_of_file ? -1 : static_cast<IoStatus>(code_number(code));
  if ((branches & branch_end) != 0 && end_of_file) return -1;
  for__issue_diagnostic(code, 2, static_cast<int>(unit_number), unknown_file_name);
  return static_cast<IoStatus>(code_number(code));
}
