#pragma once
// Free-format value input: values separated by blanks, tabs, commas and record
// ends, with null values, repeat forms and a terminating slash.
#include <cstdint>

#include "record_io/statement.hpp"
#include "record_io/value_item.hpp"

// first == nullptr is the empty list: exactly one record is consumed.
IoStatus for_read_seq_lis(StatementContext* context, std::int32_t unit_number, std::uint32_t branches,
                          const ValueItem* first);
IoStatus for_read_seq_lis_xmit(StatementContext* context, const ValueItem* item);
