#include "record_io/unit_table.hpp"

#include "runtime_services/diagnostics.hpp"
#include "runtime_services/memory.hpp"
#include "runtime_services/termination.hpp"

// Every slot starts free and empty before any code runs: the console event
// thread and the termination handler may look at the table at any moment.
constinit UnitSlot for__lub_table[unit_slots]{};

DiagnosticCode for__acquire_lun(std::int32_t unit_number, std::uint32_t branches, LogicalUnit** unit) {
  *unit = nullptr;
  // No statement of this system names another unit: the table itself is wrong.
  if (unit_number < lowest_unit || unit_number > highest_unit) {
    for__report_internal_check(__FILE__, __LINE__);
  }
  UnitSlot& slot = unit_slot(unit_number);
  if (slot.busy.exchange(true, std::memory_order_acquire)) {
    // The termination handler of another thread may hold the unit: no report then.
    for__park_if_ending_elsewhere();
    return severe_code(err_recursive_io);
  }
  // Checked after taking the unit: a termination handler that starts later
  // passes over it.
  for__park_if_ending_elsewhere();
  if (slot.unit == nullptr) {
    auto* fresh = static_cast<LogicalUnit*>(for__get_vm(sizeof(LogicalUnit)));
    if (fresh == nullptr) {
      slot.busy.store(false, std::memory_order_release);
      return severe_code(err_no_memory);
    }
    fresh->unit_number = unit_number;
    fresh->handle = platform::no_handle;
    slot.unit = fresh;
  }
  LogicalUnit* found = slot.unit;
  found->err_branch = (branches & branch_err) != 0;
  found->end_branch = (branches & branch_end) != 0;
  *unit = found;
  return 0;
}

void for__release_lun(std::int32_t unit_number) {
  UnitSlot& slot = unit_slot(unit_number);
  if (slot.unit != nullptr) {
    slot.unit->err_branch = false;
    slot.unit->end_branch = false;
  }
  slot.busy.store(false, std::memory_order_release);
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
