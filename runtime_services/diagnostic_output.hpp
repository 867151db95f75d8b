#pragma once
// Where the text of a diagnostic goes: the log file and standard error, as
// the output switches say.
#include <cstddef>

// Writes the assembled text: the log file, then standard error unless the
// display is switched off. The first output to standard error reads FORT0.
void for__write_diagnostic_text(const char* text, std::size_t length);

// Writes to standard error only (the system error line): never held back.
void for__write_standard_error_text(const char* text, std::size_t length);
