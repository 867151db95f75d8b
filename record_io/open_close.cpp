// The open and close statements.
#include "record_io/open_close.hpp"

#include "record_io/statement_end.hpp"
#include "record_io/unit_connection.hpp"
#include "record_io/unit_table.hpp"
#include "record_io/units_at_exit.hpp"
#include "runtime_services/termination.hpp"

// Opening and closing both acquire the unit by its number and accept a null context. On success an
// open releases the unit, now connected, while a close discards it.
IoStatus for_open(StatementContext* context, std::int32_t unit_number, std::uint32_t branches, const char* name,
                  std::size_t name_length) {
  LogicalUnit* unit = nullptr;
  DiagnosticCode code = for__acquire_lun(unit_number, branches, &unit);
  if (code != 0) return for__io_return_unitless(code, unit_number, branches);
  if (context != nullptr) context->unit = unit;
  // A unit that is still connected is closed first, keeping its file.
  if (unit->connected) {
    // If this close fails, the statement ends here and the new file is not opened.
    code = for__close_proc(unit);
    if (code != 0) return for__io_return(io_reset, code, code, unit);
  }
  code = for__open_proc(unit, name, name_length);
  if (code != 0) {
    // Copied from the unit before for__io_return is handed it.
    if (context != nullptr) context->system_error = unit->open_system_error;
    return for__io_return(io_reset, code, code, unit);
  }
  // Every connected unit is closed when the process ends.
  for__declare_exit_handler(for__close_all_units);
  for__release_lun(unit_number);
  return 0;
}

IoStatus for_close(StatementContext* context, std::int32_t unit_number, std::uint32_t branches) {
  LogicalUnit* unit = nullptr;
  DiagnosticCode code = for__acquire_lun(unit_number, branches, &unit);
  if (code != 0) return for__io_return_unitless(code, unit_number, branches);
  // Cleared before the close is tried, so that the context keeps no pointer to the unit discarded
  // below; it is null after a failed close too.
  if (context != nullptr) context->unit = nullptr;
  if (unit->connected) {
    code = for__close_proc(unit);
    if (code != 0) return for__io_return(io_reset, code, code, unit);
  }
  // A unit that was not connected comes straight here, so closing it succeeds with 0.
  for__discard_lun(unit_number);
  return 0;
}
