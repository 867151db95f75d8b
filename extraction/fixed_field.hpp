#pragma once
// Fixed-field reads and writes driven by a FormatProgram.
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
// Internal write into a character variable of target_length characters.
IoStatus for_write_int_fmt(StatementContext* context, std::uint32_t branches, char* target,
                           std::uint32_t target_length, const ValueItem* first, const FormatProgram* program);
IoStatus for_write_int_fmt_xmit(StatementContext* context, const ValueItem* item);

// Output conversion of a 32-bit integer into w characters with at least m
// digits: 0, or 2 when it does not fit and the field holds w asterisks.
int cvt_integer_to_text(std::int32_t value, std::uint32_t w, std::uint32_t m, std::uint32_t flags,
                        char* destination);

// Input conversion of one field's text into an item; the shared conversion
// entry of fixed-field and free-format input.
DiagnosticCode for__cvt_value(const char* text, std::uint32_t length, const ValueItem* item);
