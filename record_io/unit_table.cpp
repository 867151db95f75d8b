#include "record_io/unit_table.hpp"

#include "runtime_services/diagnostics.hpp"
#include "runtime_services/memory.hpp"

// Every slot starts free and empty before any code runs: the console event
// thread and the termination handler may look at the table at any moment.
constinit UnitSlot for__lub_table[unit_slots]{};

DiagnosticCode for__unit_not_taken(std::int32_t unit_number) {
  // No statement of this system names another unit: the table itself is wrong.
  if (unit_number < lowest_unit || unit_number > highest_unit) {
    for__report_internal_check(__FILE__, __LINE__);
  }
  // The termination handler of another thread may hold the unit: no report then.
  for__park_if_ending_elsewhere();
  return severe_code(err_recursive_io);
}

LogicalUnit* for__new_unit_record(std::int32_t unit_number) {
  UnitSlot& slot = unit_slot(unit_number);
  auto* fresh = static_cast<LogicalUnit*>(for__get_vm(sizeof(LogicalUnit)));
  if (fresh == nullptr) {
    slot.busy.store(false, std::memory_order_release);
    return nullptr;
  }
  fresh->unit_number = unit_number;
  fresh->handle = platform::no_handle;
  slot.unit = fresh;
  return fresh;
}

void for__discard_lun(std::int32_t unit_number) {
  UnitSlot& slot = unit_slot(unit_number);
  LogicalUnit* unit = slot.unit;
  slot.unit = nullptr;
  if (unit != nullptr) {
    for__free_unit_storage(unit);
    for__free_vm(unit);
  }
  slot.busy.store(false, std::memory_order_release);
}

void for__free_unit_storage(LogicalUnit* unit) {
  for__free_vm(unit->file_name);
  for__free_vm(unit->record_buffer);
  unit->file_name = nullptr;
  unit->record_buffer = nullptr;
}
