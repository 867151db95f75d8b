// Walking a FormatProgram: skips, groups, data items and reversion.
#include "extraction/format_interpreter.hpp"

#include "record_io/record_reader.hpp"
#include "record_io/record_writer.hpp"

namespace {

// Input: never past the record end, so a later field reads blanks. Output:
// columns beyond the record area are only counted; the field that needs them
// makes the area grow.
void skip_columns(LogicalUnit* unit, std::uint32_t n) {
  FormatCursor& cursor = unit->format_cursor;
  const std::uint32_t room = static_cast<std::uint32_t>(unit->record_end - unit->column);
  if (!cursor.writing) {
    unit->column += n < room ? n : room;
    return;
  }
  const std::uint64_t wanted = cursor.pending_skip + n;
  if (wanted <= room) {
    unit->column += wanted;
    cursor.pending_skip = 0;
  } else {
    unit->column = unit->record_end;
    cursor.pending_skip = wanted - room;
  }
}

// Reversion ends the current record: the next one is read, or the finished
// one written and a new one begun. A character variable has no next record.
DiagnosticCode next_record(LogicalUnit* unit) {
  FormatCursor& cursor = unit->format_cursor;
  if (!cursor.writing) return for__get_su(unit);
  if (cursor.internal_record) return severe_code(err_record_overflow);
  const DiagnosticCode code = for__put_sf(unit);
  if (code != 0) return code;
  for__begin_output_record(unit);
  cursor.pending_skip = 0;
  return 0;
}

}  // namespace

void for__begin_format(LogicalUnit* unit, const FormatProgram* program, bool writing, bool internal_record) {
  FormatCursor& cursor = unit->format_cursor;
  cursor = FormatCursor{};
  cursor.program = program;
  cursor.writing = writing;
  cursor.internal_record = internal_record;
}

FormatStop for__interp_fmt(LogicalUnit* unit) {
  FormatCursor& cursor = unit->format_cursor;
  const FormatProgram& program = *cursor.program;
  for (;;) {
    if (cursor.item_index == 0) cursor.data_item_reached = false;
    if (cursor.item_index >= program.count) return FormatStop::program_end;
    const EditItem& item = program.items[cursor.item_index];
    switch (item.kind) {
      case EditKind::skip:
        skip_columns(unit, item.width);
        ++cursor.item_index;
        break;
      case EditKind::group_open:
        // Deeper nesting than the cursor holds is excluded by format_well_formed.
        if (cursor.depth < max_group_depth) {
          ++cursor.depth;
          cursor.repeats_left[cursor.depth] = item.width;
          cursor.return_index[cursor.depth] = cursor.item_index + 1;
          if (cursor.depth == 1) cursor.reversion_index = cursor.item_index;
        }
        ++cursor.item_index;
        break;
      case EditKind::group_close:
        if (cursor.depth == 0 || cursor.repeats_left[cursor.depth] <= 1) {
          if (cursor.depth > 0) --cursor.depth;
          ++cursor.item_index;
        } else {
          --cursor.repeats_left[cursor.depth];
          cursor.item_index = cursor.return_index[cursor.depth];
        }
        break;
      case EditKind::char_field:
      case EditKind::int_field:
        cursor.data_item_reached = true;
        cursor.uses_left = item.repeat;
        cursor.field_kind = item.kind;
        cursor.field_width = item.width;
        cursor.field_digits = item.digits;
        ++cursor.item_index;
        return FormatStop::data_item;
    }
  }
}

DiagnosticCode for__next_field(LogicalUnit* unit) {
  FormatCursor& cursor = unit->format_cursor;
  for (;;) {
    if (cursor.uses_left > 0 || for__interp_fmt(unit) == FormatStop::data_item) {
      --cursor.uses_left;
      return 0;
    }
    if (!cursor.data_item_reached) return severe_code(err_infinite_format_loop);
    const DiagnosticCode code = next_record(unit);
    if (code != 0) return code;
    cursor.depth = 0;
    cursor.item_index = cursor.reversion_index;
    // A pass counts from the reversion point too: a reverted group without a
    // data item is the same endless loop as a program without one.
    cursor.data_item_reached = false;
  }
}

void for__finish_format(LogicalUnit* unit) {
  if (unit->format_cursor.uses_left > 0) return;
  for__interp_fmt(unit);
}
