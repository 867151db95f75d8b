// Faults injected into the real program's file services and memory: a read
// that fails, a write that stops part-way, a file-size limit, memory that
// cannot be had. Each gives its exact diagnostic, and no whole record is lost
// (nor any part of one kept).
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record_io/logical_unit.hpp"
#include "support/launch.hpp"
#include "support/small_data_set.hpp"
#include "support/test_support.hpp"

using namespace test_support;

namespace {

const std::string hooked_program = QOR_HOOKED_PROGRAM_PATH;

// Block i: its two headers (the first gives record i) and one value row.
std::string block(int i) {
  char header[64];
  std::snprintf(header, sizeof header, "%4d %4d %4d %4d %4d %4d %4d %4d\n", i % 10, 0, 0, i % 100, 100 + i % 900, 1,
                2, 3);
  return std::string(header) + "   1    2    3    4    1    6    7    8\n" + "   0.0 1.0 2.0 3.0 4.0\n";
}

std::string record(int i) {
  char text[32];
  std::snprintf(text, sizeof text, "%d %02d %03d %02d %02d %02d\r\n", i % 10, i % 100, 100 + i % 900, 1, 2, 3);
  return text;
}

struct HookedRun {
  ProcessResult result;
  std::string times;
  std::string raw;
};

HookedRun run_hooked(const std::string& raw, const std::vector<std::string>& hooks, const std::string& older_times = "",
               const std::vector<std::pair<int, rlim_t>>& limits = {}, const std::vector<int>& ignored_signals = {}) {
  TempDir dir;
  write_file(dir.file("qor.inp"), control_file);
  write_file(dir.file("ABCDE005.raw"), raw);
  if (!older_times.empty()) write_file(dir.file("times005.dat"), older_times);
  Launch launch;
  launch.program = hooked_program;
  launch.working_directory = dir.path();
  launch.environment = {"FOR_DISABLE_STACK_TRACE=1"};
  launch.limits = limits;
  launch.ignored_signals = ignored_signals;
  // Standard error goes to a pipe under a limit, which the limit does not cut.
  int ends[2] = {-1, -1};
  if (!limits.empty()) {
    EXPECT_EQ(pipe(ends), 0);
    launch.standard_error = ends[1];
  }
  launch.arguments = hooks;
  RunningProcess process = start_launch(launch);
  if (ends[1] >= 0) close(ends[1]);
  HookedRun run;
  run.result = wait_process(process);
  if (ends[0] >= 0) {
    char buffer[4096];
    ssize_t got;
    while ((got = read(ends[0], buffer, sizeof buffer)) > 0) run.result.standard_error.append(buffer, static_cast<std::size_t>(got));
    close(ends[0]);
  }
  run.times = read_file(dir.file("times005.dat"));
  run.raw = read_file(dir.file("ABCDE005.raw"));
  std::string prefix = dir.path();
  for (std::size_t at = run.result.standard_error.find(prefix); at != std::string::npos;
       at = run.result.standard_error.find(prefix)) {
    run.result.standard_error.replace(at, prefix.size(), "@DIR@");
  }
  return run;
}

std::string blocks(int count) {
  std::string raw = lead_record;
  for (int i = 0; i < count; ++i) raw += block(i);
  return raw;
}

std::string records(int count) {
  std::string times;
  for (int i = 0; i < count; ++i) times += record(i);
  return times;
}

const std::string no_space = "forrtl: No space left on device\r\n";
const std::string write_error = "forrtl: severe (38): error during write, unit 2, file @DIR@/times005.dat\r\r\n";

TEST(FaultInjection, WriteThatStopsPartWayLeavesOnlyWholeRecords) {
  const std::size_t record_length = record(0).size();
  struct Case {
    const char* label;
    std::size_t bytes;       // written before writes fail
    std::string older;       // the times file before the run
    int whole;               // records in the file afterwards
  };
  const std::string longer_older(1000, 'o');
  const Case cases[] = {
      {"inside the sixth record", 5 * record_length + 7, "", 5},
      {"after the fifth record", 5 * record_length, "", 5},
      {"inside the first record, over a longer older file", 7, longer_older + "\r\n", 0},
      {"inside the third record, over a longer older file", 2 * record_length + 1, longer_older, 2},
      {"inside the last byte of a record", 4 * record_length - 1, "", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string raw = blocks(40);
    HookedRun run = run_hooked(raw, {"write-fails-after=" + std::to_string(c.bytes)}, c.older);
    EXPECT_EQ(run.result.standard_error, no_space + write_error);
    EXPECT_EQ(run.result.exit_status, 38);
    EXPECT_EQ(run.times, records(c.whole));
    EXPECT_EQ(run.raw, raw);
  }
}

// Started with SIGXFSZ at its default action (as a shell starts it) or
// ignored: either way the write past the limit fails, and the run does not
// die by the signal with a record half written.
TEST(FaultInjection, FileSizeLimitLeavesOnlyWholeRecords) {
  const rlim_t record_length = record(0).size();
  for (bool ignored : {false, true}) {
    for (rlim_t limit : {3 * record_length + 10, 3 * record_length, rlim_t{1}}) {
      SCOPED_TRACE(std::string(ignored ? "SIGXFSZ ignored at launch" : "SIGXFSZ at its default action") +
                   ", limit " + std::to_string(limit));
      std::string raw = blocks(40);
      std::vector<int> ignored_signals;
      if (ignored) ignored_signals.push_back(SIGXFSZ);
      HookedRun run = run_hooked(raw, {}, "", {{RLIMIT_FSIZE, limit}}, ignored_signals);
      EXPECT_EQ(run.result.term_signal, 0);
      EXPECT_EQ(run.result.standard_error, "forrtl: File too large\r\n" + write_error);
      EXPECT_EQ(run.result.exit_status, 38);
      EXPECT_EQ(run.times, records(static_cast<int>(limit / record_length)));
    }
  }
}

TEST(FaultInjection, ReadThatFailsIs39WithTheSystemError) {
  // The control file takes one read; each read of the raw data file takes
  // 8192 bytes. The third read of the raw data file fails.
  std::string raw = blocks(1000);
  HookedRun run = run_hooked(raw, {"read-fails-after=3"});
  EXPECT_EQ(run.result.standard_error,
            "forrtl: Input/output error\r\n"
            "forrtl: severe (39): error during read, unit 1, file @DIR@/ABCDE005.raw\r\r\n");
  EXPECT_EQ(run.result.exit_status, 39);
  // Whole records of the blocks read, at least those of the first 8192 bytes.
  std::size_t whole = run.times.size() / record(0).size();
  EXPECT_EQ(run.times, records(static_cast<int>(whole)));
  EXPECT_GE(whole, (8192 - lead_record.size()) / block(0).size());
  EXPECT_EQ(run.raw, raw);
}

TEST(FaultInjection, NoMemoryForALongLineIs22) {
  // The first growth of the record buffer asks for twice its first size.
  std::string raw = blocks(3) + std::string(initial_buffer_capacity + 100, ' ') + "1 2 3 4 5 6 7 8\n" + block(3);
  HookedRun run = run_hooked(raw, {"memory-fails-from=" + std::to_string(2 * initial_buffer_capacity)});
  EXPECT_EQ(run.result.standard_error,
            "forrtl: severe (22): input record too long, unit 1, file @DIR@/ABCDE005.raw\r\r\n");
  EXPECT_EQ(run.result.exit_status, 22);
  EXPECT_EQ(run.times, records(3));
}

TEST(FaultInjection, NoMemoryForTheQuoteBufferIs41) {
  // The quote buffer (2050 bytes) is had by the first free-format read, the
  // control file's set number, and kept for the later ones.
  std::string raw = blocks(3);
  HookedRun run = run_hooked(raw, {"memory-fails-at=2050"});
  EXPECT_EQ(run.result.standard_error, "forrtl: severe (41): insufficient virtual memory\r\r\n");
  EXPECT_EQ(run.result.exit_status, 41);
  EXPECT_EQ(run.times, "");
  EXPECT_EQ(run.raw, raw);
}

}  // namespace
