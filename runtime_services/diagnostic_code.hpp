#pragma once
// A failure code as it travels between the layers: severity in bits 31-30,
// the user-visible error number in bits 15-0, 0 for success.
#include <cstdint>

using DiagnosticCode = std::uint32_t;

enum Severity : std::uint32_t {
  severity_success = 0,
  severity_info = 1,
  severity_error = 2,
  severity_severe = 3,
};

constexpr DiagnosticCode severe_code(std::uint32_t number) { return 0xC0000000u | number; }
constexpr DiagnosticCode error_code(std::uint32_t number) { return 0x80000000u | number; }
constexpr std::uint32_t code_number(DiagnosticCode code) { return code & 0xFFFFu; }
constexpr Severity code_severity(DiagnosticCode code) { return static_cast<Severity>(code >> 30); }

// The error numbers this system raises.
enum ErrorNumber : std::uint32_t {
  err_internal_check = 8,
  err_permission_denied = 9,
  err_cannot_overwrite = 10,
  err_record_too_long = 22,
  err_end_of_file = 24,
  err_close = 28,
  err_file_not_found = 29,
  err_open_failure = 30,
  err_write = 38,
  err_read = 39,
  err_recursive_io = 40,
  err_no_memory = 41,
  err_no_such_device = 42,
  err_file_name = 43,
  err_write_read_only = 47,
  err_list_syntax = 59,
  err_infinite_format_loop = 60,
  err_input_conversion = 64,
  err_float_invalid = 65,
  err_record_overflow = 66,
  err_float_overflow = 72,
  err_float_divide_by_zero = 73,
  err_float_underflow = 74,
  err_float_inexact = 140,
  err_access_violation = 157,
  err_misalignment = 158,
  err_breakpoint = 159,
  err_single_step = 160,
  err_array_bounds = 161,
  err_denormal_operand = 162,
  err_float_stack_check = 163,
  err_integer_divide_by_zero = 164,
  err_integer_overflow = 165,
  err_privileged_instruction = 166,
  err_in_page = 167,
  err_illegal_instruction = 168,
  err_noncontinuable = 169,
  err_stack_overflow = 170,
  err_invalid_disposition = 171,
  err_other_exception = 172,
  err_console_event = 200,
  err_flawed_divide = 201,
};

// The outcome of one statement as its caller sees it: 0 success, -1 end of
// file taken by an end-of-file branch, a positive number taken by an error branch.
using IoStatus = int;
