#pragma once
// Free-format value input: values separated by blanks, tabs, commas and record
// ends, with null values, repeat forms and a terminating slash.
#include <cstdint>

#include "record_io/free_read_state.hpp"
#include "record_io/statement.hpp"
#include "record_io/value_item.hpp"

// first == nullptr is the empty list: exactly one record is consumed.
IoStatus for_read_seq_lis(StatementContext* context, std::int32_t unit_number, std::uint32_t branches,
                          const ValueItem* first);
IoStatus for_read_seq_lis_xmit(StatementContext* context, const ValueItem* item);

DiagnosticCode skip_blanks(FreeReadState* state);
// The short path for a real item given a plain number on the current record;
// false leaves everything to next_value and convert_item.
bool for__take_simple_real(FreeReadState* state, float* value, DiagnosticCode* failure);
DiagnosticCode next_value(FreeReadState* state);
DiagnosticCode convert_item(FreeReadState* state, const ValueItem* item);
// Passes over the rest of a pair after a real item's first number. A rest of
// the wrong shape is stored in state->failure (59); the result is 0 or a
// condition of the record layer met while passing over blanks, which ends the
// statement at once.
DiagnosticCode for__swallow_imaginary_part(FreeReadState* state);
