// Moving one field between the record and its item.
#include "extraction/field_editing.hpp"

#include <cstring>

#include "extraction/integer_output.hpp"
#include "record_io/record_writer.hpp"

DiagnosticCode for__cvt_value(const char* text, std::uint32_t length, const ValueItem* item) {
  if (item->type != ValueType::character) return severe_code(err_input_conversion);
  char* target = static_cast<char*>(item->address);
  const std::uint32_t target_length = item->length;
  if (target_length <= length) {
    std::memcpy(target, text + (length - target_length), target_length);
  } else {
    std::memcpy(target, text, length);
    std::memset(target + length, ' ', target_length - length);
  }
  return 0;
}

int for__format_value(const ValueItem* item, const FormatCursor* cursor, char* destination) {
  const std::uint32_t w = cursor->field_width;
  if (cursor->field_kind == EditKind::int_field && item->type == ValueType::integer4) {
    std::int32_t value;
    std::memcpy(&value, item->address, sizeof value);
    return cvt_integer_to_text(value, w, cursor->field_digits, 0, destination);
  }
  if (cursor->field_kind == EditKind::char_field && item->type == ValueType::character) {
    // Leftmost w characters, or the variable right-justified in the field.
    const char* source = static_cast<const char*>(item->address);
    if (item->length >= w) {
      std::memcpy(destination, source, w);
    } else {
      std::memset(destination, ' ', w - item->length);
      std::memcpy(destination + (w - item->length), source, item->length);
    }
    return 0;
  }
  std::memset(destination, '*', w);
  return cvt_field_filled_with_asterisks;
}

DiagnosticCode for__get_field(LogicalUnit* unit, const ValueItem* item) {
  const FormatCursor& cursor = unit->format_cursor;
  if (cursor.field_kind != EditKind::char_field) return severe_code(err_input_conversion);
  const std::uint32_t w = cursor.field_width;
  const std::uint32_t room = static_cast<std::uint32_t>(unit->record_end - unit->column);
  const std::uint32_t supplied = w < room ? w : room;
  // The field is the supplied characters followed by blanks up to w. A
  // variable shorter than w takes the field's rightmost characters, so the
  // part of the record it sees starts w - L into the field.
  std::uint32_t start = 0;
  if (item->type == ValueType::character && item->length < w) {
    start = w - item->length;
    if (start > supplied) start = supplied;
  }
  const DiagnosticCode code = for__cvt_value(unit->column + start, supplied - start, item);
  unit->column += supplied;
  return code;
}

DiagnosticCode for__put_field(LogicalUnit* unit, const ValueItem* item) {
  FormatCursor& cursor = unit->format_cursor;
  const std::uint64_t needed = cursor.pending_skip + cursor.field_width;
  std::uint32_t room = static_cast<std::uint32_t>(unit->record_end - unit->column);
  if (needed > room) {
    if (cursor.internal_record || needed - room > UINT32_MAX) return severe_code(err_record_overflow);
    const DiagnosticCode code = for__adjust_buffer(unit, static_cast<std::uint32_t>(needed - room));
    if (code != 0) return code;
    room = static_cast<std::uint32_t>(unit->record_end - unit->column);
    if (needed > room) return severe_code(err_record_overflow);
  }
  unit->column += cursor.pending_skip;
  cursor.pending_skip = 0;
  // A value that does not fit is shown as asterisks; output conversion
  // failures are not reported in this system.
  for__format_value(item, &cursor, unit->column);
  unit->column += cursor.field_width;
  const std::uint32_t written = static_cast<std::uint32_t>(unit->column - unit->record_buffer);
  if (written > unit->high_water) unit->high_water = written;
  return 0;
}
