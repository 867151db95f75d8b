// FIFOs as the raw data file and as the times file: the real program reads
// to the end of what its writers send, whatever pieces it arrives in, and
// writes every record to a reader; and a unit over a FIFO ends its last line
// where its writer did.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "record_io/free_format/free_format.hpp"
#include "support/launch.hpp"
#include "support/small_data_set.hpp"
#include "support/test_support.hpp"
#include "support/unit_fixture.hpp"

using namespace test_support;

namespace {

const std::string program = QOR_PROGRAM_PATH;

// Blocks whose values run over line ends, with CR LF and LF lines, so that a
// piece boundary falls inside numbers, line ends and blocks.
std::string raw_data(int blocks, bool ends_in_a_bad_value) {
  std::string raw = "QOR raw data, set 5\r\n";
  for (int i = 0; i < blocks; ++i) {
    raw += "  " + std::to_string(i % 10) + " 11 12 " + std::to_string(i % 100) + " 86\n 9 30 5\r\n";
    raw += "1 2 3 4 2 6 7 8\n";
    raw += "  123.25 -4.5E3 1.0\n 2.0 3.0\r\n1.5,2.5,3*0.0\n";
  }
  if (ends_in_a_bad_value) raw += "1 2 3 4x 5 6 7 8\n";
  return raw;
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

Launch in(const TempDir& dir) {
  Launch launch;
  launch.program = program;
  launch.working_directory = dir.path();
  launch.environment = {"FOR_DISABLE_STACK_TRACE=1"};
  return launch;
}

TEST(Fifo, RawDataInPiecesGivesWhatTheSameBytesInAFileGive) {
  struct Feed {
    std::size_t max_piece;
    unsigned pause_us;
    unsigned seed;
    bool bad_value;
  };
  const Feed feeds[] = {{1, 0, 1, false}, {7, 300, 2, false}, {5000, 2000, 3, false}, {3, 200, 4, true},
                        {100000, 0, 5, true}};
  for (const Feed& f : feeds) {
    SCOPED_TRACE("pieces up to " + std::to_string(f.max_piece) + (f.bad_value ? ", a bad value at the end" : ""));
    std::string raw = raw_data(f.max_piece < 100 ? 60 : 700, f.bad_value);

    TempDir file_dir;
    write_file(file_dir.file("qor.inp"), control_file);
    write_file(file_dir.file("ABCDE005.raw"), raw);
    RunningProcess from_file = start_launch(in(file_dir));
    ProcessResult expected = wait_process(from_file);

    TempDir fifo_dir;
    write_file(fifo_dir.file("qor.inp"), control_file);
    ASSERT_EQ(mkfifo(fifo_dir.file("ABCDE005.raw").c_str(), 0600), 0);
    RunningProcess from_fifo = start_launch(in(fifo_dir));
    FifoFeed feed;
    ASSERT_TRUE(feed.open(fifo_dir.file("ABCDE005.raw")));
    // The program may end before the feed does (the bad value).
    feed.write_in_pieces(raw, f.max_piece, f.pause_us, f.seed);
    feed.close();
    ProcessResult result = wait_process(from_fifo);

    EXPECT_EQ(result.exit_status, expected.exit_status);
    EXPECT_EQ(result.term_signal, 0);
    EXPECT_EQ(replace_all(result.standard_error, fifo_dir.path(), "@DIR@"),
              replace_all(expected.standard_error, file_dir.path(), "@DIR@"));
    std::string times = read_file(file_dir.file("times005.dat"));
    EXPECT_FALSE(times.empty());
    EXPECT_EQ(read_file(fifo_dir.file("times005.dat")), times);
  }
}

// What the process waits in; empty where the kernel does not show it.
std::string waiting_in(pid_t pid) {
  std::string wchan = read_file("/proc/" + std::to_string(pid) + "/wchan");
  return wchan == "0" ? "" : wchan;
}

// A second run started in the same directory by mistake fails (the times file
// is in use) and leaves the first run's FIFO alone: the first, waiting in the
// FIFO's open for its writer, still reads every byte when the writer comes.
TEST(Fifo, StraySecondRunLeavesAWaitingFirstRunUntouched) {
  TempDir file_dir;
  std::string raw = lead_record + two_blocks;
  write_file(file_dir.file("qor.inp"), control_file);
  write_file(file_dir.file("ABCDE005.raw"), raw);
  RunningProcess from_file = start_launch(in(file_dir));
  ASSERT_EQ(wait_process(from_file).exit_status, 0);

  TempDir dir;
  write_file(dir.file("qor.inp"), control_file);
  ASSERT_EQ(mkfifo(dir.file("ABCDE005.raw").c_str(), 0600), 0);
  RunningProcess first = start_launch(in(dir));
  // Waiting in the FIFO's open for a partner (after a pause of 200 ms where
  // the kernel does not show it).
  int polls = 0;
  EXPECT_TRUE(wait_until([&] {
    std::string wchan = waiting_in(first.pid);
    return wchan == "wait_for_partner" || (wchan.empty() && ++polls > 200);
  }));

  RunningProcess second = start_launch(in(dir));
  ProcessResult stray = wait_process(second);
  EXPECT_EQ(stray.exit_status, 30);
  EXPECT_EQ(replace_all(stray.standard_error, dir.path(), "@DIR@"),
            "forrtl: The process cannot access the file because it is being used by another process.\r\n"
            "forrtl: severe (30): open failure, unit 2, file @DIR@/times005.dat\r\r\n");

  // A first run given a false end of file has gone: the feed finds no reader.
  FifoFeed feed;
  EXPECT_TRUE(feed.open(dir.file("ABCDE005.raw")) && feed.write_in_pieces(raw, 4096, 0, 1));
  feed.close();
  ProcessResult result = wait_process(first);
  EXPECT_EQ(result.standard_error, "");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(read_file(dir.file("times005.dat")), read_file(file_dir.file("times005.dat")));
}

// cat copies the times file FIFO into a file; returns what it got.
std::string times_through_cat(const TempDir& dir, const std::string& raw, int* status) {
  write_file(dir.file("qor.inp"), control_file);
  write_file(dir.file("ABCDE005.raw"), raw);
  EXPECT_EQ(mkfifo(dir.file("times005.dat").c_str(), 0600), 0);
  ProcessOptions options;
  options.working_directory = dir.path();
  RunningProcess reader = start_process({"/bin/sh", "-c", "exec cat times005.dat > copied.dat"}, options);
  RunningProcess writer = start_launch(in(dir));
  *status = wait_process(writer).exit_status;
  EXPECT_EQ(wait_process(reader).exit_status, 0);
  return read_file(dir.file("copied.dat"));
}

TEST(Fifo, TimesFileReadByAnotherProgramGetsEveryRecord) {
  TempDir file_dir;
  std::string raw = raw_data(3000, false);
  write_file(file_dir.file("qor.inp"), control_file);
  write_file(file_dir.file("ABCDE005.raw"), raw);
  RunningProcess from_file = start_launch(in(file_dir));
  ASSERT_EQ(wait_process(from_file).exit_status, 0);

  TempDir dir;
  int status = -1;
  EXPECT_EQ(times_through_cat(dir, raw, &status), read_file(file_dir.file("times005.dat")));
  EXPECT_EQ(status, 0);
}

// The last line of a FIFO without a line end, after a longer line that came
// in the same read: the buffer still holds the longer line's bytes after it,
// and they are no part of its value.
TEST(Fifo, UnterminatedLastLineEndsWhereItsWriterEndedIt) {
  TempDir dir;
  const std::string path = dir.file("values.dat");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  std::thread writer([&] {
    FifoFeed feed;
    // One write: the reader's first read gets both lines.
    if (feed.open(path)) feed.write_in_pieces("1.234567E+05 7.0\n1.23", 1000000, 0, 1);
    feed.close();
  });
  const IoStatus opened = open_unit(1, path);
  float values[2] = {0.0f, 0.0f};
  for (float& value : values) {
    if (opened != 0) break;
    StatementContext context{};
    ValueItem item = real_item(&value, true);
    EXPECT_EQ(for_read_seq_lis(&context, 1, branch_err | branch_end, &item), 0);
  }
  writer.join();
  ASSERT_EQ(opened, 0);
  close_unit(1);
  EXPECT_EQ(values[0], 1.234567E+05f);
  EXPECT_EQ(values[1], 1.23f);
}

}  // namespace
