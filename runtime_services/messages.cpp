// The message table: one line per diagnostic code, sorted by code, searched by
// the whole 32-bit code. Every text ends in CR LF; unit texts take the unit
// number and then the file name.
#include "runtime_services/messages.hpp"

#include <cstdint>

namespace {

// The text serves as a printf-style format when for__issue_diagnostic is given arguments. Its
// placeholders must agree in order and type with what the callers pass, because the arguments
// travel through an ellipsis and are not checked against the table.
struct Message {
  DiagnosticCode code;
  const char* text;
};

// The severity bits lead in the sort, so error 65 (0x80000041) stands before severe 8
// (0xC0000008). A number is found only under the severity listed here: floating overflow, 72, has
// an error row, and severe_code(72) finds nothing. A new row must go in at the place its whole
// code gives it.
constexpr Message message_table[] = {
    {error_code(err_float_invalid), "floating invalid\r\n"},
    {error_code(err_float_overflow), "floating overflow\r\n"},
    {error_code(err_float_divide_by_zero), "floating divide by zero\r\n"},
    {error_code(err_float_underflow), "floating underflow\r\n"},
    {error_code(err_console_event), "program aborting due to %s event\r\n"},
    {severe_code(err_internal_check), "internal consistency check failure, file %s, line %d\r\n"},
    {severe_code(err_permission_denied), "permission to access file denied, unit %d, file %s\r\n"},
    {severe_code(err_cannot_overwrite), "cannot overwrite existing file, unit %d, file %s\r\n"},
    {severe_code(err_record_too_long), "input record too long, unit %d, file %s\r\n"},
    {severe_code(err_end_of_file), "end-of-file during read, unit %d, file %s\r\n"},
    {severe_code(err_close), "CLOSE error, unit %d, file %s\r\n"},
    {severe_code(err_file_not_found), "file not found, unit %d, file %s\r\n"},
    {severe_code(err_open_failure), "open failure, unit %d, file %s\r\n"},
    {severe_code(err_write), "error during write, unit %d, file %s\r\n"},
    {severe_code(err_read), "error during read, unit %d, file %s\r\n"},
    {severe_code(err_recursive_io), "recursive I/O operation, unit %d, file %s\r\n"},
    {severe_code(err_no_memory), "insufficient virtual memory\r\n"},
    {severe_code(err_no_such_device), "no such device, unit %d, file %s\r\n"},
    {severe_code(err_file_name), "file name specification error, unit %d, file %s\r\n"},
    {severe_code(err_write_read_only), "write to READONLY file, unit %d, file %s\r\n"},
    {severe_code(err_list_syntax), "list-directed I/O syntax error, unit %d, file %s\r\n"},
    {severe_code(err_infinite_format_loop), "infinite format loop, unit %d, file %s\r\n"},
    {severe_code(err_input_conversion), "input conversion error, unit %d, file %s\r\n"},
    {severe_code(err_record_overflow), "output statement overflows record, unit %d, file %s\r\n"},
    {severe_code(err_float_inexact), "floating inexact\r\n"},
    {severe_code(err_access_violation), "Program Exception - access violation\r\n"},
    {severe_code(err_misalignment), "Program Exception - datatype misalignment\r\n"},
    {severe_code(err_breakpoint), "Program Exception - breakpoint\r\n"},
    {severe_code(err_single_step), "Program Exception - single step\r\n"},
    {severe_code(err_array_bounds), "Program Exception - array bounds exceeded\r\n"},
    {severe_code(err_denormal_operand), "Program Exception - denormal floating-point operand\r\n"},
    {severe_code(err_float_stack_check), "Program Exception - floating stack check\r\n"},
    {severe_code(err_integer_divide_by_zero), "Program Exception - integer divide by zero\r\n"},
    {severe_code(err_integer_overflow), "Program Exception - integer overflow\r\n"},
    {severe_code(err_privileged_instruction), "Program Exception - privileged instruction\r\n"},
    {severe_code(err_in_page), "Program Exception - in page error\r\n"},
    {severe_code(err_illegal_instruction), "Program Exception - illegal instruction\r\n"},
    {severe_code(err_noncontinuable), "Program Exception - noncontinuable exception\r\n"},
    {severe_code(err_stack_overflow), "Program Exception - stack overflow\r\n"},
    {severe_code(err_invalid_disposition), "Program Exception - invalid disposition\r\n"},
    {severe_code(err_other_exception), "Program Exception - exception code = 0x%lx (%ld)\r\n"},
    {severe_code(err_flawed_divide), "Intel Pentium fdiv flaw detected, please update the processor\r\n"},
};

// Strictly rising codes are required, so a duplicate stops the build just as a misplaced row does.
// The loop starts at 1 because each row is compared with the one before it.
constexpr bool table_is_sorted() {
  for (std::size_t i = 1; i < sizeof message_table / sizeof message_table[0]; ++i) {
    if (message_table[i - 1].code >= message_table[i].code) return false;
  }
  return true;
}
static_assert(table_is_sorted(), "the message table is searched by bisection");

// Indexed by the Severity value, so the order must follow that enum: 0 success, 1 info, 2 error, 3
// severe. Code 0xC0000008 has severity 3, and its message line begins "forrtl: severe (8): ".
constexpr const char* severity_prefixes[] = {"forrtl", "forrtl: info", "forrtl: error", "forrtl: severe"};

}  // namespace

// Returns a string literal, which the caller must neither change nor free, or null for a code
// without a row; for__issue_diagnostic then puts a text of its own in place.
const char* for__message_text(DiagnosticCode code) {
  std::size_t low = 0;
  std::size_t high = sizeof message_table / sizeof message_table[0];
  // Rows before low have smaller codes, and rows from high on have codes equal or greater. Since
  // middle is below high, each round shrinks the range, until low is the first row not below the
  // code. For severe 8, at index 5 of 42 rows, the probes are 21, 10, 5, 2 and 4.
  while (low < high) {
    std::size_t middle = (low + high) / 2;
    if (message_table[middle].code < code) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  // The bound is tested before the row is read, because a code above the last row leaves low at
  // the row count. A code that falls between two rows, such as severe 72, stops at severe 140 and
  // fails the comparison.
  if (low < sizeof message_table / sizeof message_table[0] && message_table[low].code == code) {
    return message_table[low].text;
  }
  return nullptr;
}

// The mask keeps the index within the four prefixes whatever value the argument holds.
const char* for__severity_prefix(Severity severity) { return severity_prefixes[severity & 3u]; }
