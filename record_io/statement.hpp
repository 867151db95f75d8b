#pragma once
// What ties the calls of one statement together, and the branches a statement
// names for itself.
#include <cstdint>

#include "runtime_services/diagnostic_code.hpp"

struct LogicalUnit;

// Branch flags of a statement.
enum StatementBranch : std::uint32_t {
  branch_none = 0,
  branch_end = 1u << 0,  // the statement handles end of file itself (IoStatus -1)
  branch_err = 1u << 1,  // the statement handles every failure itself (IoStatus = number)
};

// Supplied by the caller and cleared before each statement; the first call of
// a statement fills it, the continuation calls read it.
// The format program of a fixed-field statement lives in the unit's cursor.
struct StatementContext {
  LogicalUnit* unit;  // null once the statement has ended
  // The system's error number behind a failed open that the statement's error
  // branch took, for a caller that says why; 0 when the system was not asked.
  std::uint32_t system_error;
};
