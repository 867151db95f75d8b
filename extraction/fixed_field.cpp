// The fixed-field statements: begin, one transfer per item, end.
#include "extraction/fixed_field.hpp"

#include <cstring>

#include "extraction/field_editing.hpp"
#include "extraction/format_interpreter.hpp"
#include "record_io/record_reader.hpp"
#include "record_io/record_writer.hpp"
#include "record_io/unit_table.hpp"
#include "record_io/statement_end.hpp"
#include "runtime_services/memory.hpp"

namespace {

// The record of an internal write: shaped like a unit so that the editor and
// the diagnostics treat it alike, but outside the unit table. One statement
// at a time uses it.
struct InternalWrite {
  LogicalUnit record;
  // The caller's variable. It is written only when the statement ends well, so a failed statement
  // leaves it as it was.
  char* target;
  std::uint32_t target_length;
};

// The single instance holds the buffer and target between calls; beginning another internal write
// before the first has ended would overwrite both.
InternalWrite internal_write;
char internal_file_name[] = "Internal Formatted Write";

void give_back_internal_buffer() {
  for__free_vm(internal_write.record.record_buffer);
  internal_write.record.record_buffer = nullptr;
}

// Ends the statement with a failure; the internal record is in no table slot,
// so there is nothing to release for it.
IoStatus fail(StatementContext* context, LogicalUnit* unit, DiagnosticCode code) {
  // Clearing the unit turns the statement's remaining _xmit calls into no-ops that return 0, so a
  // caller may go on passing items after a branch was taken.
  context->unit = nullptr;
  // This reads the cursor, so for__begin_format must have run for the current statement before any
  // failure comes here.
  if (unit->format_cursor.internal_record) {
    give_back_internal_buffer();
    return for__io_return(io_leave, code, code, unit);
  }
  return for__io_return(io_release, code, code, unit);
}

// The normal end of a statement on a numbered unit: the context forgets the unit before the unit
// is released.
IoStatus end_statement(StatementContext* context, LogicalUnit* unit) {
  context->unit = nullptr;
  for__release_unit(unit);
  return 0;
}

// Shared by the beginning call and the later ones. A null item skips the transfer and goes
// straight to the end.
IoStatus read_item(StatementContext* context, LogicalUnit* unit, const ValueItem* item) {
  if (item != nullptr) {
    // This puts the field's kind and width into the cursor, from which for__get_field then works.
    DiagnosticCode code = for__next_field(unit);
    if (code == 0) code = for__get_field(unit, item);
    if (code != 0) return fail(context, unit, code);
    if (!item->last) return 0;
  }
  for__finish_format(unit);
  return end_statement(context, unit);
}

// Trailing skips and groups are carried out first, then the record is delivered: copied to the
// variable or written to the file.
IoStatus end_write(StatementContext* context, LogicalUnit* unit) {
  for__finish_format(unit);
  if (unit->format_cursor.internal_record) {
    // The whole variable takes the record, blanks included.
    std::memcpy(internal_write.target, unit->record_buffer, internal_write.target_length);
    give_back_internal_buffer();
    context->unit = nullptr;
    return 0;
  }
  // A numbered unit's record goes out only here or at reversion, so the failure of this write is
  // reported by the call with the last item.
  const DiagnosticCode code = for__put_sf(unit);
  if (code != 0) return fail(context, unit, code);
  return end_statement(context, unit);
}

IoStatus write_item(StatementContext* context, LogicalUnit* unit, const ValueItem* item) {
  if (item != nullptr) {
    DiagnosticCode code = for__next_field(unit);
    if (code == 0) code = for__put_field(unit, item);
    if (code != 0) return fail(context, unit, code);
    if (!item->last) return 0;
  }
  return end_write(context, unit);
}

// The first call of a statement on a numbered unit.
DiagnosticCode acquire(StatementContext* context, std::int32_t unit_number, std::uint32_t branches,
                       LogicalUnit** unit) {
  // Cleared first, so that after a failed acquisition later transfers find no unit.
  context->unit = nullptr;
  const DiagnosticCode code = for__acquire_lun(unit_number, branches, unit);
  if (code == 0) context->unit = *unit;
  return code;
}

}  // namespace

IoStatus for_read_seq_fmt(StatementContext* context, std::int32_t unit_number, std::uint32_t branches,
                          const ValueItem* first, const FormatProgram* program) {
  LogicalUnit* unit = nullptr;
  DiagnosticCode code = acquire(context, unit_number, branches, &unit);
  if (code != 0) return for__io_return_unitless(code, unit_number, branches);
  // Before the record is read, because fail consults the cursor this sets up.
  for__begin_format(unit, program, false, false);
  code = for__get_su(unit);
  if (code != 0) return fail(context, unit, code);
  return read_item(context, unit, first);
}

IoStatus for_read_seq_fmt_xmit(StatementContext* context, const ValueItem* item) {
  // No unit: the statement has already ended through a branch.
  if (context->unit == nullptr) return 0;
  return read_item(context, context->unit, item);
}

IoStatus for_write_seq_fmt(StatementContext* context, std::int32_t unit_number, std::uint32_t branches,
                           const ValueItem* first, const FormatProgram* program) {
  LogicalUnit* unit = nullptr;
  const DiagnosticCode code = acquire(context, unit_number, branches, &unit);
  if (code != 0) return for__io_return_unitless(code, unit_number, branches);
  for__begin_format(unit, program, true, false);
  // The refusal comes after the cursor is reset but before an output record is begun.
  if (unit->read_only) return fail(context, unit, severe_code(err_write_read_only));
  for__begin_output_record(unit);
  return write_item(context, unit, first);
}

IoStatus for_write_seq_fmt_xmit(StatementContext* context, const ValueItem* item) {
  if (context->unit == nullptr) return 0;
  return write_item(context, context->unit, item);
}

IoStatus for_write_int_fmt(StatementContext* context, std::uint32_t branches, char* target,
                           std::uint32_t target_length, const ValueItem* first, const FormatProgram* program) {
  LogicalUnit* record = &internal_write.record;
  *record = LogicalUnit{};
  record->unit_number = internal_unit;
  record->connected = true;
  // Only the error and end branches are kept; other bits are dropped.
  record->branches = static_cast<std::uint8_t>(branches & (branch_err | branch_end));
  record->file_name = internal_file_name;
  record->handle = platform::no_handle;
  // The internal mark must be set before the allocation below: should that fail, fail would
  // otherwise try to release a unit that was never acquired.
  for__begin_format(record, program, true, true);
  context->unit = record;

  record->record_buffer = static_cast<char*>(for__get_vm(target_length));
  if (record->record_buffer == nullptr) return fail(context, record, severe_code(err_no_memory));
  // Columns no field reaches stay blank. With a variable of 5 characters and one character field
  // of width 3 holding "ab", the variable receives " ab  ".
  std::memset(record->record_buffer, ' ', target_length);
  record->buffer_capacity = target_length;
  record->record_area = target_length;
  record->column = record->record_buffer;
  // The end is fixed at the variable's length. A field that would pass it gives a record overflow,
  // as for__put_field does not enlarge an internal record.
  record->record_end = record->record_buffer + target_length;
  internal_write.target = target;
  internal_write.target_length = target_length;
  return write_item(context, record, first);
}

IoStatus for_write_int_fmt_xmit(StatementContext* context, const ValueItem* item) {
  // Null after a failure or after the last item, when the buffer has already been given back.
  if (context->unit == nullptr) return 0;
  return write_item(context, context->unit, item);
}
