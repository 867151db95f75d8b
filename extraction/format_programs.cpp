/*
 * Lays out the records as constant item arrays, each checked at compile time, and exports them as
 * constant-initialised programs that point into these arrays.
 */
#include "extraction/format_programs.hpp"

namespace {

constexpr EditItem control_items[] = {
    edit_char_field(3),  // 1-3: name prefix
    edit_skip(3),        // 4-6
    edit_char_field(2),  // 7-8: name tag
};

// Set number 7 is written as 007; one below 0 or above 999 gives three asterisks.
constexpr EditItem code_items[] = {
    edit_int_field(3, 3),  // 1-3
};

// Eight columns, then three group passes of three, make 17.
constexpr EditItem times_items[] = {
    edit_int_field(1, 1),  // 1
    edit_skip(1),
    edit_int_field(2, 2),  // 3-4
    edit_skip(1),
    edit_int_field(3, 3),  // 6-8
    edit_group_open(3),
    edit_skip(1),
    edit_int_field(2, 2),  // 10-11, 13-14, 16-17
    edit_group_close(),
};

static_assert(format_well_formed(make_format_program(control_items)));
static_assert(format_well_formed(make_format_program(code_items)));
static_assert(format_well_formed(make_format_program(times_items)));

}  // namespace

constinit const FormatProgram control_format = make_format_program(control_items);
constinit const FormatProgram code_format = make_format_program(code_items);
constinit const FormatProgram times_format = make_format_program(times_items);
