#pragma once
#include "runtime_services/diagnostic_code.hpp"

// The message text of a code (ending in CR LF), or null when the table has none.
const char* for__message_text(DiagnosticCode code);
const char* for__severity_prefix(Severity severity);
