// The real program started under hostile conditions: standard streams closed,
// signals ignored at launch, standard error on a pipe nobody reads, a tight
// address space, a working directory with wildcard characters, another name.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/launch.hpp"
#include "support/small_data_set.hpp"
#include "support/test_support.hpp"

using namespace test_support;

namespace {

const std::string program = QOR_PROGRAM_PATH;

// A third block whose first header holds a value that is no number: 59.
const std::string bad_block = "   1    2    3    x    5    6    7    8\n";

std::vector<std::string> quiet() { return {"FOR_DISABLE_STACK_TRACE=1"}; }

std::string base_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

TEST(ClosedStandardStreams, NoFileTakesTheirNumbers) {
  const std::vector<std::vector<int>> closings = {{2}, {1, 2}, {0, 1, 2}, {0}};
  for (const auto& closed : closings) {
    std::string label;
    for (int fd : closed) label += std::to_string(fd) + ">&- ";
    SCOPED_TRACE(label);
    TempDir dir;
    write_file(dir.file("qor.inp"), control_file);
    // Longer than one read, so that the diagnostic would land inside it.
    std::string raw = lead_record;
    while (raw.size() < 20000) raw += two_blocks;
    raw += bad_block;
    write_file(dir.file("ABCDE005.raw"), raw);
    Launch launch;
    launch.program = program;
    launch.working_directory = dir.path();
    launch.environment = quiet();
    launch.closed_descriptors = closed;
    RunningProcess process = start_launch(launch);
    ProcessResult result = wait_process(process);
    EXPECT_EQ(result.exit_status, 59);
    EXPECT_EQ(result.term_signal, 0);
    EXPECT_EQ(read_file(dir.file("ABCDE005.raw")), raw);
    EXPECT_EQ(read_file(dir.file("qor.inp")), control_file);
    std::string times;
    for (std::size_t at = lead_record.size(); at + two_blocks.size() <= raw.size(); at += two_blocks.size()) {
      times += two_records;
    }
    EXPECT_EQ(read_file(dir.file("times005.dat")), times);
  }
}

// Runs the program on a FIFO fed two blocks, sends the signal once their
// records are in the times file, then ends the input.
ProcessResult signal_then_end_of_input(const TempDir& dir, const Launch& base, int signal_number) {
  write_file(dir.file("qor.inp"), control_file);
  std::string raw = dir.file("ABCDE005.raw");
  EXPECT_EQ(mkfifo(raw.c_str(), 0600), 0);
  Launch launch = base;
  launch.program = program;
  launch.working_directory = dir.path();
  RunningProcess process = start_launch(launch);
  FifoFeed feed;
  EXPECT_TRUE(feed.open(raw));
  EXPECT_TRUE(feed.write_in_pieces(lead_record + two_blocks, 4096, 0, 1));
  EXPECT_TRUE(wait_until([&] { return read_file(dir.file("times005.dat")) == two_records; }));
  kill(process.pid, signal_number);
  // The event, had it been taken, ends the process first.
  usleep(200000);
  feed.close();
  return wait_process(process);
}

TEST(SignalsIgnoredAtLaunch, StayIgnored) {
  for (int signal_number : {SIGHUP, SIGINT, SIGQUIT}) {
    SCOPED_TRACE("signal " + std::to_string(signal_number));
    TempDir dir;
    Launch launch;
    launch.environment = quiet();
    launch.ignored_signals = {signal_number};
    ProcessResult result = signal_then_end_of_input(dir, launch, signal_number);
    EXPECT_EQ(result.standard_error, "");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.term_signal, 0);
    EXPECT_EQ(read_file(dir.file("times005.dat")), two_records);
  }
}

TEST(SignalsIgnoredAtLaunch, OthersAreStillConsoleEvents) {
  TempDir dir;
  Launch launch;
  launch.environment = quiet();
  launch.ignored_signals = {SIGHUP};
  ProcessResult result = signal_then_end_of_input(dir, launch, SIGQUIT);
  EXPECT_EQ(result.standard_error, "forrtl: error (200): program aborting due to control-BREAK event\r\r\n");
  EXPECT_EQ(result.exit_status, 1);
}

TEST(StandardErrorOnAClosedPipe, TheStatusStands) {
  // With SIGPIPE at its default action, and ignored at launch already.
  for (bool ignored : {false, true}) {
    SCOPED_TRACE(ignored ? "SIGPIPE ignored at launch" : "SIGPIPE at its default action");
    TempDir dir;
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    Launch launch;
    launch.program = program;
    launch.working_directory = dir.path();
    launch.standard_error = ends[1];
    if (ignored) launch.ignored_signals = {SIGPIPE};
    RunningProcess process = start_launch(launch);
    close(ends[1]);
    ProcessResult result = wait_process(process);
    // The control file is absent: created empty, then end of file.
    EXPECT_EQ(result.term_signal, 0);
    EXPECT_EQ(result.exit_status, 24);
  }
}

TEST(WorkingDirectory, WildcardsInItsPathAreNoPartOfTheNames) {
  for (const std::string name : {"set?1", "a*b", "*", "??"}) {
    SCOPED_TRACE(name);
    TempDir parent;
    std::string dir = parent.file(name);
    ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
    write_file(dir + "/qor.inp", control_file);
    write_file(dir + "/ABCDE005.raw", lead_record + two_blocks);
    Launch launch;
    launch.program = program;
    launch.working_directory = dir;
    launch.environment = quiet();
    RunningProcess process = start_launch(launch);
    ProcessResult result = wait_process(process);
    EXPECT_EQ(result.standard_error, "");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(read_file(dir + "/times005.dat"), two_records);
  }
}

// The image column of each traceback row.
std::vector<std::string> image_column(const std::string& standard_error) {
  std::vector<std::string> images;
  std::istringstream lines(standard_error);
  std::string line;
  std::getline(lines, line);  // the diagnostic
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) images.push_back(line.substr(0, line.find(' ')));
  return images;
}

TEST(Traceback, TheProgramIsNamedByItsImageFile) {
  TempDir dir;
  std::string link = dir.file("linked");
  ASSERT_EQ(symlink(program.c_str(), link.c_str()), 0);
  struct Way {
    const char* label;
    std::string path;
    std::string argument_zero;
  };
  const Way ways[] = {{"exec -a renamed", program, "renamed"}, {"a symbolic link", link, ""}};
  for (const Way& way : ways) {
    SCOPED_TRACE(way.label);
    TempDir work;
    Launch launch;
    launch.program = way.path;
    launch.argument_zero = way.argument_zero;
    launch.working_directory = work.path();
    RunningProcess process = start_launch(launch);
    ProcessResult result = wait_process(process);
    EXPECT_EQ(result.exit_status, 24);
    std::vector<std::string> images = image_column(result.standard_error);
    ASSERT_FALSE(images.empty()) << result.standard_error;
    // The innermost calls are the program's own.
    EXPECT_EQ(images.front(), base_name(program));
    EXPECT_THAT(images, ::testing::Not(::testing::Contains(::testing::AnyOf("renamed", "linked"))));
  }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool address_space_is_reserved = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool address_space_is_reserved = true;
#else
constexpr bool address_space_is_reserved = false;
#endif
#else
constexpr bool address_space_is_reserved = false;
#endif

TEST(ConsoleEvents, TakenUnderATightAddressSpaceLimit) {
  if (address_space_is_reserved) {
    GTEST_SKIP() << "the address sanitizer reserves more address space than any tight limit allows";
  }
  // A thread's default stack follows the stack limit: with 1 GiB of it and
  // 512 MiB of address space, only a thread with a stack of its own starts.
  TempDir dir;
  write_file(dir.file("qor.inp"), control_file);
  std::string raw = dir.file("ABCDE005.raw");
  ASSERT_EQ(mkfifo(raw.c_str(), 0600), 0);
  Launch launch;
  launch.program = program;
  launch.working_directory = dir.path();
  launch.environment = quiet();
  launch.limits = {{RLIMIT_STACK, rlim_t{1} << 30}, {RLIMIT_AS, rlim_t{512} << 20}};
  RunningProcess process = start_launch(launch);
  FifoFeed feed;
  ASSERT_TRUE(feed.open(raw));
  EXPECT_TRUE(feed.write_in_pieces(lead_record + two_blocks, 4096, 0, 1));
  EXPECT_TRUE(wait_until([&] { return read_file(dir.file("times005.dat")) == two_records; }));
  kill(process.pid, SIGINT);
  ProcessResult result = wait_process(process);
  feed.close();
  EXPECT_EQ(result.standard_error, "forrtl: error (200): program aborting due to control-C event\r\r\n");
  EXPECT_EQ(result.term_signal, SIGINT);
  EXPECT_EQ(read_file(dir.file("times005.dat")), two_records);
}

}  // namespace
