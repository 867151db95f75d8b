#pragma once
// The rule that ends every input or output statement that met a failure.
#include <cstdint>

#include "record_io/logical_unit.hpp"
#include "runtime_services/diagnostic_code.hpp"

enum IoAction : int {
  io_leave = 0,    // leave the unit as it is
  io_release = 1,  // release it: the normal end of a statement
  io_reset = 2,    // return it to the not-connected state (after a failed open)
  io_close = 3,    // close it
};

// The branches the unit's statement names decide: end of file with an
// end-of-file branch gives -1, any failure with an error branch its number;
// anything else is reported, and a severe failure ends the process here.
IoStatus for__io_return(IoAction action, DiagnosticCode code, DiagnosticCode handled, LogicalUnit* unit);

// The same for a statement that could not even get its unit record.
IoStatus for__io_return_unitless(DiagnosticCode code, std::int32_t unit_number, std::uint32_t branches);
