#pragma once
// The unit table: one slot per unit number -5 to 99.
#include <atomic>
#include <cstdint>

#include "record_io/logical_unit.hpp"
#include "record_io/statement.hpp"
#include "runtime_services/diagnostic_code.hpp"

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

// Finds (creating when needed) the unit's record and marks it busy; records
// the statement's branches (StatementBranch flags) in it. 40 when busy, 41
// when no memory.
DiagnosticCode for__acquire_lun(std::int32_t unit_number, std::uint32_t branches, LogicalUnit** unit);
void for__release_lun(std::int32_t unit_number);

// Gives back the unit's record, empties its slot and clears busy (after a close).
void for__discard_lun(std::int32_t unit_number);

// Gives back the storage a unit owns, its file name and record buffer, and
// forgets it. The handle is not touched.
void for__free_unit_storage(LogicalUnit* unit);

inline UnitSlot& unit_slot(std::int32_t unit_number) { return for__lub_table[unit_number - lowest_unit]; }
