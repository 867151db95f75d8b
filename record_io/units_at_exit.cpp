// Closing every connected unit when the process ends.
#include "record_io/units_at_exit.hpp"

#include "record_io/unit_connection.hpp"
#include "record_io/unit_table.hpp"
#include "runtime_services/diagnostics.hpp"

void for__close_all_units() {
  for (std::int32_t number = lowest_unit; number <= highest_unit; ++number) {
    UnitSlot& slot = unit_slot(number);
    // A unit that a statement in progress holds is passed over, neither
    // closed nor released: only the console event thread meets one.
    bool expected = false;
    if (!slot.busy.compare_exchange_strong(expected, true)) continue;
    LogicalUnit* unit = slot.unit;
    if (unit == nullptr) {
      slot.busy.store(false, std::memory_order_release);
      continue;
    }
    if (unit->unit_number != number) for__report_internal_check(__FILE__, __LINE__);
    if (unit->connected) {
      DiagnosticCode code = for__close_proc(unit);
      if (code != 0) {
        unit->connected = false;
        for__issue_diagnostic(code, 2, static_cast<int>(number), for__unit_file_name(unit));
      }
    }
    for__release_lun(number);
  }
}
