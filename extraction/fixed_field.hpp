#pragma once
// Fixed-field reads and writes driven by a FormatProgram.
//
// A statement is one beginning call carrying the first item (null: the empty
// list) and one _xmit call per further item; the item marked last ends it.
// Without a branch named, every call that returns gives 0; a failure not
// taken by a branch ends the process (for__io_return).
#include <cstdint>

#include "record_io/format_program.hpp"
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
