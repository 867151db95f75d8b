#pragma once
// The open and close statements.
#include <cstddef>
#include <cstdint>

#include "record_io/statement.hpp"

// Open (file status unknown, blanks null): opens an existing file or creates a
// missing one, read-write, falling back to read-only.
IoStatus for_open(StatementContext* context, std::int32_t unit_number, std::uint32_t branches,
                  const char* name, std::size_t name_length);
IoStatus for_close(StatementContext* context, std::int32_t unit_number, std::uint32_t branches);
