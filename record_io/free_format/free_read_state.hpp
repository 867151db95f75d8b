#pragma once
// The scanning state of the free-format read in progress on a unit.
#include <cstdint>

#include "runtime_services/diagnostic_code.hpp"

struct LogicalUnit;

inline constexpr std::uint32_t quote_buffer_size = 2050;

enum FreeReadCondition : std::uint32_t {
  cond_null_value = 1u << 0,
  cond_numeric_text = 1u << 1,
  cond_integer_form = 1u << 2,
  cond_has_point = 1u << 3,
  cond_logical_text = 1u << 4,
  cond_quoted_text = 1u << 5,
  cond_comma_taken = 1u << 6,
  cond_pair_open = 1u << 7,
  cond_slash_seen = 1u << 8,
};

struct FreeReadState {
  LogicalUnit* unit;
  char* quote_buffer;
  std::int32_t repeat_left;
  DiagnosticCode failure;
  std::int32_t text_length;
  const char* text_start;
  std::uint32_t conditions;
  // The comma rule: the nearest non-blank character consumed so far in this
  // statement ends a value (a number, logical text, a closing mark or
  // parenthesis, a repeat form's asterisk). False at the start and after a
  // comma, so that a comma then is a null value. Record ends count as blanks.
  bool value_ended;
};
