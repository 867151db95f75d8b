#pragma once
// Standard error, the environment and the end of the process.
#include <cstddef>
#include <cstdint>

namespace platform {

// Writes to standard error as a text stream: every LF goes out as CR LF.
// Signal-safe: no allocation, no lock.
void write_standard_error(const char* text, std::size_t length);

// Text files for diagnostic output: a handle is a small non-negative number.
inline constexpr int no_text_file = -1;

// Opens or creates a file for appending; no_text_file when it cannot be
// opened. Signal-safe.
int open_append_text(const char* path);

// Writes as a text stream: every LF goes out as CR LF. Signal-safe.
void write_text(int handle, const char* text, std::size_t length);

// Signal-safe.
void close_text(int handle);

// Reopens standard error in append mode on the file; false, with standard
// error left as it was, when the file cannot be opened. Signal-safe.
bool redirect_standard_error(const char* path);

// Null when the variable is absent. Signal-safe.
const char* environment_value(const char* name);

// The system's own text for an error number, with its line end; false when
// the system has none.
bool system_error_text(std::uint32_t error, char* out, std::size_t out_size);

// Opens the null device on each of standard input, output and error that is
// closed, so that no file the program opens later takes its number (a
// descriptor closed at launch is the next one open returns). Windows: files
// have no such numbers; nothing to do. Not signal-safe: start-up.
void open_closed_standard_streams();

// Ends the process at once with the status (on POSIX its low 8 bits).
// Signal-safe.
[[noreturn]] void exit_process(std::uint32_t status);

// Writes the whole text to standard output, in the system's text form: LF
// as it stands on POSIX, every LF as CR LF on Windows. False when the
// output refuses a write (a full disk, a closed pipe).
bool write_standard_output(const char* text, std::size_t length);

}  // namespace platform
