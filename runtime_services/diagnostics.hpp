#pragma once
#include "runtime_services/diagnostic_code.hpp"

// Reports a diagnostic; count is the number of printf-style arguments that fill
// the text's placeholders. Returns only for codes that are not severe.
void for__issue_diagnostic(DiagnosticCode code, int count, ...);

// Writes "forrtl: <system text>" for a kept system error, before a unit's message line.
void for__write_system_error_line(unsigned int system_error);

// The run-time layer found its own state inconsistent: severe diagnostic 8,
// naming the source file (without its directory) and line of the check.
// Called as for__report_internal_check(__FILE__, __LINE__).
[[noreturn]] void for__report_internal_check(const char* source_file, int line);
