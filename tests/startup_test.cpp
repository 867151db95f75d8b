// Start-up and console control events on the real program: the exact bytes on
// standard error, the times file and the exit status or terminating signal.
//
// The raw data file is a FIFO: the test feeds whole blocks, waits until their
// records are in the times file, and sends the signal while the program waits
// for more input. The test holds its end of the FIFO open until the program
// has ended, so the program never sees end of file and always waits.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/small_data_set.hpp"
#include "support/test_support.hpp"

using namespace test_support;

namespace {

const std::string program = QOR_PROGRAM_PATH;
const std::string sanitizer_options =
    "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0:use_sigaltstack=0";

std::vector<std::string> environment(std::vector<std::string> extra = {}) {
  extra.emplace_back("FOR_DISABLE_STACK_TRACE=1");
  extra.push_back(sanitizer_options);
  return extra;
}

struct SignalCase {
  int signal_number;
  std::vector<std::string> switches;
  std::string standard_error;
  int exit_status;  // -1 when the process ends by a signal
  int term_signal;
};

// Runs the program on a FIFO, feeds two blocks, sends the signal once their
// records are in the times file, and returns the outcome and the times file.
ProcessResult interrupt_run(const TempDir& dir, int signal_number, const std::vector<std::string>& switches,
                            std::string* times) {
  write_file(dir.file("qor.inp"), control_file);
  std::string raw = dir.file("ABCDE005.raw");
  EXPECT_EQ(mkfifo(raw.c_str(), 0600), 0);
  ProcessOptions options;
  options.working_directory = dir.path();
  options.environment = environment(switches);
  RunningProcess process = start_process({program}, options);

  // A writer can open the FIFO once the program has opened it.
  int feed = -1;
  EXPECT_TRUE(wait_until([&] {
    feed = open(raw.c_str(), O_WRONLY | O_NONBLOCK);
    return feed >= 0 || errno != ENXIO;
  }));
  std::string data = lead_record + two_blocks;
  EXPECT_EQ(write(feed, data.data(), data.size()), static_cast<ssize_t>(data.size()));
  EXPECT_TRUE(wait_until([&] { return read_file(dir.file("times005.dat")) == two_records; }));

  kill(process.pid, signal_number);
  ProcessResult result = wait_process(process);
  close(feed);
  *times = read_file(dir.file("times005.dat"));
  return result;
}

TEST(ConsoleEvents, EachSignalEndsTheRunItsOwnWay) {
#ifdef QOR_UNDER_EMULATOR
  GTEST_SKIP() << "qemu-user writes a line of its own when a signal ends the program";
#endif
  const std::string segv_line = "forrtl: severe (157): Program Exception - access violation\r\r\n";
  const SignalCase cases[] = {
      {SIGINT, {}, "forrtl: error (200): program aborting due to control-C event\r\r\n", -1, SIGINT},
      {SIGQUIT, {}, "forrtl: error (200): program aborting due to control-BREAK event\r\r\n", 1, 0},
      {SIGHUP, {}, "forrtl: error (200): program aborting due to window-CLOSE event\r\r\n", 2, 0},
      {SIGTERM, {}, "", -1, SIGTERM},
      {SIGSEGV, {}, segv_line, 157, 0},
      {SIGSEGV, {"FOR_IGNORE_EXCEPTIONS=1"}, "", -1, SIGSEGV},
      {SIGINT, {"FOR_NOERROR_DIALOGS=1"}, "forrtl: error (200): program aborting due to control-C event\r\r\n", -1,
       SIGINT},
  };
  for (const SignalCase& c : cases) {
    SCOPED_TRACE("signal " + std::to_string(c.signal_number) + (c.switches.empty() ? "" : " " + c.switches[0]));
    TempDir dir;
    std::string times;
    ProcessResult result = interrupt_run(dir, c.signal_number, c.switches, &times);
    EXPECT_EQ(result.standard_error, c.standard_error);
    EXPECT_EQ(result.exit_status, c.exit_status);
    EXPECT_EQ(result.term_signal, c.term_signal);
    // Every record written before the event is in the file.
    EXPECT_EQ(times, two_records);
  }
}

struct SwitchCase {
  std::vector<std::string> switches;
  std::string standard_error;  // $ stands for the directory
  int exit_status;             // -1 when the process ends by a signal
  int term_signal;
};

TEST(DebuggingSwitches, EndOfFileOnAnAbsentControlFile) {
#ifdef QOR_UNDER_EMULATOR
  GTEST_SKIP() << "qemu-user writes a line of its own when a signal ends the program";
#endif
  const std::string end_of_file = "forrtl: severe (24): end-of-file during read, unit 1, file $/qor.inp\r\r\n";
  const std::string noncontinuable = "forrtl: severe (169): Program Exception - noncontinuable exception\r\r\n";
  const SwitchCase cases[] = {
      {{}, end_of_file, 24, 0},
      {{"FOR_GENERATE_DEBUG_EXCEPTION=1"}, noncontinuable, 169, 0},
      // The debugger break finds no debugger: handled, the entry routine ends with 0.
      {{"FOR__IS_DEBUGGER_PRESENT=1"}, end_of_file, 0, 0},
      // The non-continuable exception is reported to the debugger, then passed on.
      {{"FOR__IS_DEBUGGER_PRESENT=1", "FOR_GENERATE_DEBUG_EXCEPTION=1"}, noncontinuable, -1, SIGABRT},
      {{"FOR_GENERATE_DEBUG_EXCEPTION=no"}, end_of_file, 24, 0},
      {{"FOR_IGNORE_EXCEPTIONS=1"}, end_of_file, 24, 0},
      {{"FOR_NOERROR_DIALOGS=1"}, end_of_file, 24, 0},
  };
  for (const SwitchCase& c : cases) {
    std::string label;
    for (const auto& s : c.switches) label += s + " ";
    SCOPED_TRACE(label);
    TempDir dir;
    ProcessOptions options;
    options.working_directory = dir.path();
    options.environment = environment(c.switches);
    ProcessResult result = run_process({program}, options);
    std::string expected = c.standard_error;
    std::size_t at = expected.find('$');
    if (at != std::string::npos) expected.replace(at, 1, dir.path());
    EXPECT_EQ(result.standard_error, expected);
    EXPECT_EQ(result.exit_status, c.exit_status);
    EXPECT_EQ(result.term_signal, c.term_signal);
  }
}

TEST(StartUp, SwitchesAndArgumentsChangeNothingInACompleteRun) {
  const std::vector<std::vector<std::string>> runs = {
      {program},
      {program, "qor.inp", "-x", "times999.dat"},
  };
  const std::vector<std::vector<std::string>> switch_sets = {{}, {"FOR_NOERROR_DIALOGS=1"}};
  for (const auto& argv : runs) {
    for (const auto& switches : switch_sets) {
      SCOPED_TRACE(std::to_string(argv.size()) + " arguments, " + std::to_string(switches.size()) + " switches");
      TempDir dir;
      write_file(dir.file("qor.inp"), control_file);
      write_file(dir.file("ABCDE005.raw"), lead_record + two_blocks);
      ProcessOptions options;
      options.working_directory = dir.path();
      options.environment = environment(switches);
      ProcessResult result = run_process(argv, options);
      EXPECT_EQ(result.standard_error, "");
      EXPECT_EQ(result.exit_status, 0);
      EXPECT_EQ(read_file(dir.file("times005.dat")), two_records);
      EXPECT_FALSE(file_exists(dir.file("times999.dat")));
    }
  }
}

}  // namespace
