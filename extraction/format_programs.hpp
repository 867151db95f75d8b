#pragma once
// The three record layouts of the extraction run.
#include "record_io/format_program.hpp"

// Control file, first record: columns 1-3 and 7-8 into two character items.
extern const FormatProgram control_format;
// The set number as a three-digit code with leading zeros.
extern const FormatProgram code_format;
// A times record: six integers in 17 columns.
extern const FormatProgram times_format;
