#pragma once
// Standard error, the environment and the end of the process.
#include <cstddef>
#include <cstdint>

namespace platform {

// Writes to standard error as a text stream: every LF goes out as CR LF.
// Signal-safe: no allocation, no lock.
void write_standard_error(const char* text, std::size_t length);

// Null when the variable is absent. Signal-safe.
const char* environment_value(const char* name);

// The system's own text for an error number, with its line end; false when
// the system has none.
bool system_error_text(std::uint32_t error, char* out, std::size_t out_size);

// Ends the process at once with the status (on POSIX its low 8 bits).
// Signal-safe.
[[noreturn]] void exit_process(std::uint32_t status);

}  // namespace platform
