#pragma once
// What the run report asks of the operating system: the working directory
// and a clock at the start, and at the end one line appended to a file.
#include <cstddef>
#include <cstdint>

namespace platform {

// The working directory's name, without a terminator; 0 when it cannot be
// had (a deleted directory) or needs more than size bytes. Not signal-safe:
// the start of the run.
std::size_t working_directory(char* out, std::size_t size);

// Nanoseconds on a clock that only moves forward. Signal-safe.
std::uint64_t monotonic_nanoseconds();

// Appends the line to the file, creating it when missing, with one write at
// the file's end (POSIX: O_APPEND; Windows: appending access only), so that
// lines of processes that share the file never mix. False when the file
// cannot be opened or the write fails; nothing else is touched. A FIFO
// without a reader is not waited for. Signal-safe.
bool append_report_line(const char* path, const char* line, std::size_t length);

// The status a process ended by exit_process(status) shows its parent (POSIX:
// the low 8 bits). Signal-safe.
std::uint32_t delivered_exit_status(std::uint32_t status);

}  // namespace platform
