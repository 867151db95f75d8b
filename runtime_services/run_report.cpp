// The run report: the run's facts, and the one line of JSON written at the
// end of the process.
#include "runtime_services/run_report.hpp"

#include <cstring>

#include "platform/process.hpp"
#include "platform/run_report_io.hpp"
#include "runtime_services/json_line.hpp"

namespace {

enum class RunEnd : std::uint8_t { none, normal, quiet_stop, severe, console_event, fault };

constexpr const char* end_words[] = {"exit", "normal", "quiet_stop", "severe", "console_event", "fault"};
constexpr const char* quiet_stop_words[] = {"raw_file_not_opened", "set_number_out_of_range"};

enum Stage : int { inactive, begun, set_known };

// Longer working directories are reported as null.
constexpr std::size_t directory_area = 4096;
constexpr std::size_t name_length = 12;

// Plain data in static storage, zero at start: no constructor runs.
struct RunReport {
  std::atomic<int> stage;
  std::atomic<bool> written;
  const char* path;
  const char* version;
  std::uint64_t start;
  char directory[directory_area];
  std::size_t directory_length;  // 0: unknown
  std::int32_t set_number;
  char set_code[3];
  char raw_name[name_length];
  char times_name[name_length];
  std::atomic<std::int32_t> blocks;
  std::atomic<std::int32_t> records;
  std::atomic<std::uint64_t> raw_bytes;
  std::atomic<bool> cap_reached;
  std::atomic<bool> mid_block;
  std::atomic<RunEnd> end;
  // What the end brings with it, set by the thread that ends the process.
  std::atomic<std::uint32_t> diagnostic;
  std::atomic<const char*> event;
  std::atomic<QuietStop> reason;
  std::atomic<std::uint32_t> open_failure;
  std::atomic<std::uint32_t> system_error;
};

constinit RunReport report{};

// Every field at its largest, escaped; built in static storage, as the
// thread that writes it may be a signal handler's on a small stack. Only one
// thread writes it: the one that wins the written flag.
constexpr std::size_t line_area = for__json_text_room(directory_area) + 3 * for__json_text_room(name_length) + 1024;
char line_buffer[line_area];

// Signal-safe.
void put_end_details(JsonLine* line, RunEnd end) {
  if (end == RunEnd::severe || end == RunEnd::console_event) {
    for__json_unsigned(line, "diagnostic", report.diagnostic.load());
  } else {
    for__json_null(line, "diagnostic");
  }
  const char* event = report.event.load();
  if (end == RunEnd::console_event && event != nullptr) {
    for__json_text(line, "event", event, std::strlen(event));
  } else {
    for__json_null(line, "event");
  }
  if (end == RunEnd::quiet_stop) {
    const char* reason = quiet_stop_words[static_cast<int>(report.reason.load())];
    for__json_text(line, "reason", reason, std::strlen(reason));
    for__json_unsigned(line, "open_failure", report.open_failure.load());
    for__json_unsigned(line, "system_error", report.system_error.load());
  } else {
    for__json_null(line, "reason");
    for__json_null(line, "open_failure");
    for__json_null(line, "system_error");
  }
}

}  // namespace

// Not signal-safe: the head of the run (the working directory).
void for__begin_run_report(const char* version) {
  const char* path = platform::environment_value(run_report_variable);
  if (path == nullptr || path[0] == '\0') return;
  report.path = path;
  report.version = version;
  report.start = platform::monotonic_nanoseconds();
  report.directory_length = platform::working_directory(report.directory, sizeof report.directory);
  report.stage.store(begun, std::memory_order_release);
}

// Not signal-safe: the run's thread.
void for__report_set(std::int32_t set_number, const char* set_code, const char* raw_name, const char* times_name) {
  if (report.stage.load(std::memory_order_relaxed) == inactive) return;
  report.set_number = set_number;
  std::memcpy(report.set_code, set_code, sizeof report.set_code);
  std::memcpy(report.raw_name, raw_name, name_length);
  std::memcpy(report.times_name, times_name, name_length);
  report.stage.store(set_known, std::memory_order_release);
}

// Signal-safe.
void for__report_blocks(std::int32_t blocks) { report.blocks.store(blocks, std::memory_order_relaxed); }

// Signal-safe.
void for__report_records(std::int32_t records) { report.records.store(records, std::memory_order_relaxed); }

// Signal-safe.
std::atomic<std::uint64_t>* for__run_report_raw_bytes() { return &report.raw_bytes; }

// Signal-safe. An end that another thread noted first (a console event)
// stays.
void for__report_normal_end(bool cap_reached, bool mid_block) {
  report.cap_reached.store(cap_reached);
  report.mid_block.store(mid_block);
  RunEnd none = RunEnd::none;
  report.end.compare_exchange_strong(none, RunEnd::normal);
}

// Signal-safe.
void for__report_quiet_stop(QuietStop reason, std::uint32_t open_failure, std::uint32_t system_error) {
  report.reason.store(reason);
  report.open_failure.store(open_failure);
  report.system_error.store(system_error);
  RunEnd none = RunEnd::none;
  report.end.compare_exchange_strong(none, RunEnd::quiet_stop);
}

// Signal-safe.
void for__report_severe(DiagnosticCode code) {
  report.diagnostic.store(code_number(code));
  report.end.store(RunEnd::severe);
}

// Signal-safe. The thread that takes the event has claimed the end of the
// process: what the run noted before gives way.
void for__report_console_event(const char* name) {
  report.diagnostic.store(err_console_event);
  report.event.store(name);
  report.end.store(RunEnd::console_event);
}

// Signal-safe. A severe diagnostic whose exception is passed on to a
// debugger stays the end.
void for__report_fault() {
  RunEnd seen = report.end.load();
  while (seen != RunEnd::severe && !report.end.compare_exchange_weak(seen, RunEnd::fault)) {
  }
}

// Signal-safe: builds the line in static storage and appends it with one
// write; a failure is passed over.
void for__write_run_report(std::uint32_t status) {
  int stage = report.stage.load(std::memory_order_acquire);
  if (stage == inactive || report.written.exchange(true)) return;
  std::uint64_t now = platform::monotonic_nanoseconds();
  JsonLine line;
  for__json_begin(&line, line_buffer, sizeof line_buffer);
  for__json_text(&line, "program", "qortimes", 8);
  for__json_text(&line, "version", report.version, std::strlen(report.version));
  if (report.directory_length > 0) {
    for__json_text(&line, "directory", report.directory, report.directory_length);
  } else {
    for__json_null(&line, "directory");
  }
  if (stage == set_known) {
    for__json_signed(&line, "set_number", report.set_number);
    for__json_text(&line, "set_code", report.set_code, sizeof report.set_code);
    for__json_text(&line, "raw_file", report.raw_name, name_length);
    for__json_text(&line, "times_file", report.times_name, name_length);
  } else {
    for__json_null(&line, "set_number");
    for__json_null(&line, "set_code");
    for__json_null(&line, "raw_file");
    for__json_null(&line, "times_file");
  }
  for__json_unsigned(&line, "blocks", static_cast<std::uint32_t>(report.blocks.load()));
  for__json_unsigned(&line, "records", static_cast<std::uint32_t>(report.records.load()));
  for__json_bool(&line, "cap_reached", report.cap_reached.load());
  for__json_bool(&line, "mid_block", report.mid_block.load());
  for__json_unsigned(&line, "raw_bytes", report.raw_bytes.load());
  RunEnd end = report.end.load();
  const char* word = end_words[static_cast<int>(end)];
  for__json_text(&line, "end", word, std::strlen(word));
  for__json_unsigned(&line, "status", status);
  put_end_details(&line, end);
  for__json_seconds(&line, "seconds", now >= report.start ? now - report.start : 0);
  if (!for__json_end(&line)) return;
  platform::append_report_line(report.path, line.data, line.length);
}
