#pragma once
// Fixed-field reads and writes driven by a FormatProgram.
//
// A statement is one beginning call carrying the first item (null: the empty
// list) and one _xmit call per further item; the item marked last ends it.
// Without a branch named, every call that returns gives 0; a failure not
// taken by a branch ends the process (for__io_return).
#include <cstdint>

#include "extraction/format_program.hpp"
#include "record_io/logical_unit.hpp"
#include "record_io/statement.hpp"
#include "record_io/value_item.hpp"

IoStatus for_read_seq_fmt(StatementContext* context, std::int32_t unit_number, std::uint32_t branches,
                          const ValueItem* first, const FormatProgram* program);
IoStatus for_read_seq_fmt_xmit(StatementContext* context, const ValueItem* item);
IoStatus for_write_seq_fmt(StatementContext* context, std::int32_t unit_number, std::uint32_t branches,
                           const ValueItem* first, const FormatProgram* program);
IoStatus for_write_seq_fmt_xmit(StatementContext* context, const ValueItem* item);
// Internal write into a character variable of target_length characters; its
// diagnostics name unit -5 and the file "Internal Formatted Write".
IoStatus for_write_int_fmt(StatementContext* context, std::uint32_t branches, char* target,
                           std::uint32_t target_length, const ValueItem* first, const FormatProgram* program);
IoStatus for_write_int_fmt_xmit(StatementContext* context, const ValueItem* item);

enum class FormatStop : std::uint8_t { data_item, program_end };

// Advances the unit's cursor from its item index, performing skips and group
// items, to the next data item (its field then in the cursor) or the program end.
FormatStop for__interp_fmt(LogicalUnit* unit);

// Output conversion of a 32-bit integer into w characters with at least m
// digits: 0, or 2 when it does not fit and the field holds w asterisks.
// flags: none are defined; this system passes 0.
int cvt_integer_to_text(std::int32_t value, std::uint32_t w, std::uint32_t m, std::uint32_t flags,
                        char* destination);

// Input conversion of a field of `length` characters into an item. A
// character item of length L takes the rightmost L characters when L is
// shorter, else the field followed by blanks. Numeric items are not read from
// fixed fields in this system: 64.
DiagnosticCode for__cvt_value(const char* text, std::uint32_t length, const ValueItem* item);

// Output conversion of an item into the cursor's current field, w columns at
// destination. Returns the conversion status: 2 when the field holds
// asterisks (also for an item whose type the field cannot show); the caller
// does not report it.
int for__format_value(const ValueItem* item, const FormatCursor* cursor, char* destination);
