#pragma once
// The steps of one free-format value, shared by the read statements, the
// general scanner and the record path.
#include "record_io/free_format/free_read_state.hpp"
#include "record_io/value_item.hpp"

namespace free_format {

// Passes over blanks and record ends up to the next character that is not blank.
DiagnosticCode skip_blanks(FreeReadState* state);

// Finds the next value (a number, logical or quoted text, a null value, a
// repeat form or a slash) and records its form and text in the state.
DiagnosticCode next_value(FreeReadState* state);

// Converts the value that next_value found into the item; a null value
// leaves the item as it is.
DiagnosticCode convert_item(FreeReadState* state, const ValueItem* item);

// Passes over the rest of a pair after a real item's first number. A rest of
// the wrong shape is stored in state->failure (59); the result is 0 or a
// condition of the record layer met while passing over blanks, which ends the
// statement at once.
DiagnosticCode swallow_imaginary_part(FreeReadState* state);

}  // namespace free_format
