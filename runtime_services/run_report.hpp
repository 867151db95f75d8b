#pragma once
// The run report: when the environment variable QORTIMES_REPORT names a
// file, the run appends one line of JSON to it at its end, whatever the end
// is (the normal end, a quiet stop, a severe diagnostic, a console event, a
// processor exception passed on). Without the variable nothing is written
// and nothing else changes; a file that cannot be written changes nothing
// either.
//
// The run fills in its facts as it goes; the end of the process writes the
// line with the status its parent sees. Any thread may end the process (the
// console event thread, a signal handler of a processor exception), so the
// facts are atomics and the line is written once.
#include <atomic>
#include <cstdint>

#include "runtime_services/diagnostic_code.hpp"

inline constexpr char run_report_variable[] = "QORTIMES_REPORT";

enum class QuietStop : std::uint8_t {
  raw_file_not_opened,
  set_number_out_of_range,
};

// Starts the report when the variable names a file: takes the working
// directory and the time. Not signal-safe: the head of the run.
void for__begin_run_report(const char* version);

// The set number, its code and the two file names (12 characters each, as
// the run built them). Not signal-safe: the run's thread.
void for__report_set(std::int32_t set_number, const char* set_code, const char* raw_name, const char* times_name);

// Counted by the run's thread as it goes. Signal-safe.
void for__report_blocks(std::int32_t blocks);
void for__report_records(std::int32_t records);

// What the raw data file's reads delivered is added here, by the reader.
std::atomic<std::uint64_t>* for__run_report_raw_bytes();

// The end of the block loop: after the 9000th block, or at the end of the
// raw data file (in the middle of a block or between blocks). Signal-safe.
void for__report_normal_end(bool cap_reached, bool mid_block);

// The raw data file could not be opened: the number its failure would have
// had, and the system's error number (0 when the system was not asked).
// Signal-safe.
void for__report_quiet_stop(QuietStop reason, std::uint32_t open_failure, std::uint32_t system_error);

// A severe diagnostic; a later one (a close failing at termination) takes
// its place. Signal-safe.
void for__report_severe(DiagnosticCode code);

// A console event taken, with its name. Signal-safe.
void for__report_console_event(const char* name);

// A processor exception passed on without a severe diagnostic of its own
// (or a breakpoint treated as handled). Signal-safe.
void for__report_fault();

// Writes the line, once per process, when the report was started; status is
// the one the parent sees. Signal-safe.
void for__write_run_report(std::uint32_t status);
