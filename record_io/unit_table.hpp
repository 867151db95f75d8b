#pragma once
// The unit table: one slot per unit number -5 to 99.
#include <atomic>
#include <cstdint>

#include "record_io/logical_unit.hpp"
#include "record_io/statement.hpp"
#include "runtime_services/diagnostic_code.hpp"
#include "runtime_services/termination.hpp"

inline constexpr std::int32_t lowest_unit = -5;
inline constexpr std::int32_t highest_unit = 99;
inline constexpr std::int32_t unit_slots = highest_unit - lowest_unit + 1;
inline constexpr std::int32_t internal_unit = -5;

// busy is a plain flag, no lock: it detects a statement started on a unit
// whose statement has not ended, and lets the termination handler, which may
// run on the console event thread, pass over a unit the run is using.
struct UnitSlot {
  std::atomic<bool> busy;
  LogicalUnit* unit;
};

extern UnitSlot for__lub_table[unit_slots];

inline UnitSlot& unit_slot(std::int32_t unit_number) { return for__lub_table[unit_number - lowest_unit]; }

// The rare cases of for__acquire_lun, out of line so that the common one
// below saves no registers for them.
// A unit the statement cannot take: 40 when another statement holds it; a
// unit number the table has no slot for is an internal check failure.
DiagnosticCode for__unit_not_taken(std::int32_t unit_number);
// A new record for the unit, in its slot, which the caller holds; null, and
// the slot released, when no memory.
LogicalUnit* for__new_unit_record(std::int32_t unit_number);

// Finds (creating when needed) the unit's record and marks it busy; records
// the statement's branches (StatementBranch flags) in it. 40 when busy, 41
// when no memory.
inline DiagnosticCode for__acquire_lun(std::int32_t unit_number, std::uint32_t branches, LogicalUnit** unit) {
  *unit = nullptr;
  if (unit_number < lowest_unit || unit_number > highest_unit) {
    return for__unit_not_taken(unit_number);
  }
  UnitSlot& slot = unit_slot(unit_number);
  if (slot.busy.exchange(true, std::memory_order_acquire)) return for__unit_not_taken(unit_number);
  // Checked after taking the unit: a termination handler that starts later
  // passes over it.
  for__park_if_ending_elsewhere();
  LogicalUnit* found = slot.unit;
  if (found == nullptr) {
    found = for__new_unit_record(unit_number);
    if (found == nullptr) return severe_code(err_no_memory);
  }
  found->branches = static_cast<std::uint8_t>(branches & (branch_err | branch_end));
  *unit = found;
  return 0;
}

// Clears the branches of the unit's statement and the unit's busy flag: the
// end of every statement that holds the unit's record.
inline void for__release_unit(LogicalUnit* unit) {
  unit->branches = branch_none;
  unit_slot(unit->unit_number).busy.store(false, std::memory_order_release);
}

// The same by unit number, where the slot may hold no record (any more).
inline void for__release_lun(std::int32_t unit_number) {
  UnitSlot& slot = unit_slot(unit_number);
  if (slot.unit != nullptr) {
    for__release_unit(slot.unit);
  } else {
    slot.busy.store(false, std::memory_order_release);
  }
}

// Gives back the unit's record, empties its slot and clears busy (after a close).
void for__discard_lun(std::int32_t unit_number);

// Gives back the storage a unit owns, its file name and record buffer, and
// forgets it. The handle is not touched.
void for__free_unit_storage(LogicalUnit* unit);
