// Free-format read statements: beginning, one call per item, the end of the
// statement; and the conversion of a value's text into its item.
#include "record_io/free_format/free_format.hpp"

#include <cstdint>
#include <cstring>

#include "record_io/free_format/free_format_scan.hpp"
#include "record_io/logical_unit.hpp"
#include "numeric_text/numeric_text.hpp"
#include "record_io/record_reader.hpp"
#include "record_io/free_format/record_values.hpp"
#include "record_io/statement_end.hpp"
#include "record_io/unit_table.hpp"
#include "runtime_services/memory.hpp"

using namespace free_format;

namespace {

constexpr DiagnosticCode conversion_error = severe_code(err_input_conversion);

// One quote buffer serves every statement, obtained by the first one and
// kept: obtaining and giving back 2050 bytes of heap for every statement
// would cost more than reading the values of a typical record. Statements
// do not overlap, so one is enough. Memory is still obtained, and 41
// reported when it cannot be had, by a statement that finds none kept.
char* kept_quote_buffer = nullptr;

// A condition that ends the statement at once (or a stored failure at the end
// of the list): the status return decides, and releases the unit.
IoStatus end_with(FreeReadState* state, DiagnosticCode code) {
  return for__io_return(io_release, code, code, state->unit);
}

IoStatus end_statement(FreeReadState* state) {
  if (state->failure != 0) return end_with(state, state->failure);
  for__release_unit(state->unit);
  return 0;
}

void store_integer(const ValueItem* item, std::int32_t value) {
  std::memcpy(item->address, &value, sizeof value);
}

void store_real(const ValueItem* item, float value) { std::memcpy(item->address, &value, sizeof value); }

// One element by the general path: 0, or the status of a condition that
// ends the statement at once.
IoStatus transfer_general(FreeReadState* state, const ValueItem* item) {
  if ((state->conditions & cond_slash_seen) != 0) return 0;
  if (state->repeat_left > 0) {
    --state->repeat_left;
  } else {
    DiagnosticCode code = next_value(state);
    if (code != 0) return end_with(state, code);
  }
  // After a slash the item stays unchanged, also when the slash came with a
  // repeat form.
  if ((state->conditions & cond_slash_seen) != 0) return 0;
  DiagnosticCode failure = convert_item(state, item);
  if (failure != 0) state->failure = failure;
  if ((state->conditions & (cond_pair_open | cond_numeric_text)) == (cond_pair_open | cond_numeric_text) &&
      item->type == ValueType::real4) {
    DiagnosticCode code = swallow_imaginary_part(state);
    if (code != 0) return end_with(state, code);
  }
  return 0;
}

// The elements of an item in order: by the record path while it takes them
// (most values of a raw data file are plain numbers), the one it cannot take
// by the general path, and on.
IoStatus transfer(FreeReadState* state, const ValueItem* item) {
  const ValueType type = item->type;
  if (type != ValueType::character) {
    char* address = static_cast<char*>(item->address);
    char* const end = address + std::size_t{4} * item->count;
    while (address != end) {
      if (state->repeat_left == 0 && (state->conditions & (cond_slash_seen | cond_pair_open)) == 0) {
        DiagnosticCode code;  // set when the record layer fails
        const record_values::Taken taken = record_values::take_values(state, type, &address, end, &code);
        if (taken == record_values::Taken::yes) break;
        if (taken == record_values::Taken::failed) return end_with(state, code);
      }
      const ValueItem element{type, false, item->length, address, 1};
      const IoStatus status = transfer_general(state, &element);
      if (status != 0) return status;
      address += 4;
    }
  } else {
    // No character item is read in free format: the general path says so.
    const IoStatus status = transfer_general(state, item);
    if (status != 0) return status;
  }
  return item->last ? end_statement(state) : 0;
}

// Truncation toward zero of a number written with a point or an exponent.
// Subtle: a result outside the 4-byte range is a conversion failure rather
// than its low 32 bits, so that 3.0E9 is not read as a negative number.
DiagnosticCode convert_to_integer_by_truncation(const char* text, std::int32_t length, std::int32_t* value) {
  double real = 0.0;
  if (cvt_text_to_ieee_t(text, length, &real) != cvt_ok) return conversion_error;
  if (!(real > -2147483649.0 && real < 2147483648.0)) return conversion_error;
  *value = static_cast<std::int32_t>(real);
  return 0;
}

}  // namespace

DiagnosticCode free_format::convert_item(FreeReadState* state, const ValueItem* item) {
  const std::uint32_t conditions = state->conditions;
  if (conditions & cond_null_value) return 0;
  const char* text = state->text_start;
  const std::int32_t length = state->text_length;
  // This system reads no character variables in free format; quoted text
  // converts into no numeric item.
  if ((conditions & (cond_numeric_text | cond_logical_text)) == 0 || item->type == ValueType::character) {
    return conversion_error;
  }
  if (item->type == ValueType::real4) {
    float value = 0.0f;
    if (conditions & cond_numeric_text) {
      if (cvt_text_to_ieee_s(text, length, &value) != cvt_ok) return conversion_error;
    } else {
      std::int32_t truth = 0;
      if (cvt_text_to_boolean(text, length, &truth) != cvt_ok) return conversion_error;
      value = truth != 0 ? -1.0f : 0.0f;
    }
    store_real(item, value);
    return 0;
  }
  std::int32_t value = 0;
  if (conditions & cond_integer_form) {
    if (cvt_text_to_integer(text, length, &value) != cvt_ok) return conversion_error;
  } else if (conditions & cond_numeric_text) {
    DiagnosticCode failure = convert_to_integer_by_truncation(text, length, &value);
    if (failure != 0) return failure;
  } else {
    if (cvt_text_to_boolean(text, length, &value) != cvt_ok) return conversion_error;
  }
  store_integer(item, value);
  return 0;
}

IoStatus for_read_seq_lis(StatementContext* context, std::int32_t unit_number, std::uint32_t branches,
                          const ValueItem* first) {
  LogicalUnit* unit = nullptr;
  DiagnosticCode code = for__acquire_lun(unit_number, branches, &unit);
  if (code != 0) return for__io_return_unitless(code, unit_number, branches);
  context->unit = unit;
  FreeReadState* state = &unit->free_state;
  // Only what a statement reads before it sets it: the value's text is set
  // by every search before it is used.
  state->unit = unit;
  state->repeat_left = 0;
  state->failure = 0;
  state->conditions = 0;
  state->value_ended = false;
  // Every statement begins with a new record; what the previous one left
  // unread is passed over.
  code = for__get_su(unit);
  if (code != 0) return end_with(state, code);
  char* quote_buffer = kept_quote_buffer;
  if (quote_buffer == nullptr) [[unlikely]] {
    quote_buffer = static_cast<char*>(for__get_vm(quote_buffer_size));
    if (quote_buffer == nullptr) return end_with(state, severe_code(err_no_memory));
    kept_quote_buffer = quote_buffer;
  }
  state->quote_buffer = quote_buffer;
  // The empty list consumes exactly this record, without looking at it.
  if (first == nullptr) return end_statement(state);
  return transfer(state, first);
}

IoStatus for_read_seq_lis_xmit(StatementContext* context, const ValueItem* item) {
  return transfer(&context->unit->free_state, item);
}
