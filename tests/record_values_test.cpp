// The short path of free-format input against the general path and the
// exact conversions: single texts, the halfway points of 4-byte reals,
// random records read through a unit, and whole runs of the program.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "record_io/free_format/free_format.hpp"
#include "numeric_text/numeric_text.hpp"
#include "record_io/free_format/record_values.hpp"
#include "support/unit_fixture.hpp"

using namespace test_support;

namespace {

std::uint32_t bits_of(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// ---- Random records through a unit, on both paths ----

// One value text of a random layout.
std::string random_value(std::mt19937& random, bool plain_only) {
  double magnitude = std::pow(10.0, static_cast<int>(random() % 16) - 8);
  double x = (static_cast<double>(random()) / 4294967296.0 - 0.5) * 2 * magnitude;
  char text[80];
  switch (random() % (plain_only ? 8 : 24)) {
    case 0: std::snprintf(text, sizeof text, "%14.6E", x); break;
    case 1: std::snprintf(text, sizeof text, "%.7g", x); break;
    case 2: std::snprintf(text, sizeof text, "%12.3f", x); break;
    case 3: std::snprintf(text, sizeof text, "%d", static_cast<int>(random() % 200000) - 100000); break;
    case 4: std::snprintf(text, sizeof text, "%.9e", x); break;
    case 5: std::snprintf(text, sizeof text, "%+.17g", x); break;
    case 6: std::snprintf(text, sizeof text, "%.0f", x); break;
    case 7: std::snprintf(text, sizeof text, random() % 2 ? "%.3E" : "%.6e", x * (random() % 2 ? 1e15 : 1.0)); break;
    case 8: return "";  // a null value between two commas
    case 9: return std::to_string(1 + random() % 3) + "*" + (random() % 2 ? "2.5" : "");
    case 10: return "/";
    case 11: return "'ab'";
    case 12: return random() % 2 ? "T" : ".false.";
    case 13: return "(1.5,2.5)";
    case 14: return "1.5D3";
    case 15: return "15-1";
    case 16: return "1E39";
    case 17: return "-1e-50";
    case 18: return "1234567890123456789012345.5";
    case 19: return "2147483648";
    case 20: return "1.2.3";
    case 21: return "3.0E9";
    case 22: return "1e22";
    default: return "1.0E-23";
  }
  return text;
}

std::string random_separator(std::mt19937& random) {
  switch (random() % 9) {
    case 0: return ",";
    case 1: return ", ";
    case 2: return " , ";
    case 3: return "\t";
    case 4: return std::string(1 + random() % 70, ' ');
    case 5: return "\r";  // a CR inside a record, which is no line end
    default: return " ";
  }
}

std::string random_file(std::mt19937& random) {
  std::string content;
  int records = 1 + static_cast<int>(random() % 40);
  bool plain_only = random() % 3 != 0;
  for (int r = 0; r < records; ++r) {
    int values = static_cast<int>(random() % 9);
    if (random() % 4 == 0) content += random_separator(random);
    for (int v = 0; v < values; ++v) {
      if (v > 0) content += random_separator(random);
      content += random_value(random, plain_only || random() % 8 != 0);
    }
    if (random() % 10 == 0) content += random() % 2 ? "," : "  ";
    content += random() % 5 == 0 ? "\r\n" : "\n";
  }
  if (random() % 4 == 0) content.pop_back();  // no line end at the end
  return content;
}

// What a sequence of statements saw: each statement's status and the bits of
// its items (initial values where unchanged).
std::vector<std::uint64_t> read_through(const std::string& path, std::uint32_t seed) {
  std::vector<std::uint64_t> trace;
  EXPECT_EQ(open_unit(1, path), 0);
  std::mt19937 random(seed);
  for (int statement = 0; statement < 60; ++statement) {
    int count = static_cast<int>(random() % 12);
    std::vector<std::int32_t> integers(static_cast<std::size_t>(count), 777777);
    std::vector<float> reals(static_cast<std::size_t>(count), 777.25f);
    std::string kinds;
    for (int i = 0; i < count; ++i) kinds += random() % 3 == 0 ? 'i' : 'r';
    StatementContext context{};
    IoStatus status = 0;
    int at = count;
    if (count == 0) status = for_read_seq_lis(&context, 1, branch_err | branch_end, nullptr);
    for (int i = 0; i < count; ++i) {
      std::size_t k = static_cast<std::size_t>(i);
      ValueItem item = kinds[k] == 'i' ? integer_item(&integers[k], i == count - 1)
                                       : real_item(&reals[k], i == count - 1);
      status = i == 0 ? for_read_seq_lis(&context, 1, branch_err | branch_end, &item)
                      : for_read_seq_lis_xmit(&context, &item);
      if (status != 0) {
        at = i;
        break;
      }
    }
    trace.push_back(static_cast<std::uint64_t>(static_cast<std::int64_t>(status)) * 1000 + static_cast<std::uint64_t>(at));
    for (int i = 0; i < count; ++i) {
      std::size_t k = static_cast<std::size_t>(i);
      trace.push_back(kinds[k] == 'i' ? static_cast<std::uint32_t>(integers[k]) : bits_of(reals[k]));
    }
    if (status == -1) break;
  }
  close_unit(1);
  return trace;
}

class BothPaths : public UnitTest {
 protected:
  void TearDown() override {
    record_values::set_general_path_only(false);
    UnitTest::TearDown();
  }
};

TEST_F(BothPaths, RandomRecordsGiveTheSameValuesAndOutcomes) {
  std::mt19937 random(1306);
  for (int file = 0; file < 400; ++file) {
    std::string content = random_file(random);
    SCOPED_TRACE(::testing::Message() << "file " << file << ": '" << content.substr(0, 200) << "'");
    std::string path = dir.file("values.raw");
    write_file(path, content);
    std::uint32_t seed = static_cast<std::uint32_t>(random());
    record_values::set_general_path_only(true);
    std::vector<std::uint64_t> general = read_through(path, seed);
    record_values::set_general_path_only(false);
    std::vector<std::uint64_t> short_path = read_through(path, seed);
    ASSERT_EQ(short_path, general);
  }
}

TEST_F(BothPaths, ValuesOverLongRecordsAndManyRecords) {
  // Records longer than a classified block, texts across block boundaries,
  // separator runs longer than a block, and more values than one preparation
  // holds.
  std::mt19937 random(99);
  for (int file = 0; file < 100; ++file) {
    std::string content;
    for (int r = 0; r < 5; ++r) {
      int values = static_cast<int>(random() % 80);
      for (int v = 0; v < values; ++v) {
        content += std::string(random() % 3 == 0 ? random() % 130 : 1, ' ');
        content += random_value(random, true);
      }
      content += '\n';
    }
    std::string path = dir.file("long.raw");
    write_file(path, content);
    std::uint32_t seed = static_cast<std::uint32_t>(random());
    record_values::set_general_path_only(true);
    std::vector<std::uint64_t> general = read_through(path, seed);
    record_values::set_general_path_only(false);
    ASSERT_EQ(read_through(path, seed), general) << content;
  }
}

#if !defined(_WIN32)
// ---- Whole runs of the program, with the general path forced ----

std::string random_raw_file(std::mt19937& random) {
  std::string content = " lead record\n";
  int blocks = 1 + static_cast<int>(random() % 6);
  bool plain_only = random() % 2 == 0;
  for (int b = 0; b < blocks; ++b) {
    int rows = static_cast<int>(random() % 12);
    char header[200];
    std::snprintf(header, sizeof header, "%6d%6d%6d%6d%6d%6d%6d%6d\n", 1 + b, b, 2, 3, 4, 5, 6, 7);
    content += header;
    std::snprintf(header, sizeof header, "%d,%d,%d,%d,%d,%d,%d,%d\n", 5, 1, 2, 0, rows, 1, 2, 0);
    content += header;
    for (int r = 0; r < rows; ++r) {
      int values = 5;
      if (random() % 10 == 0) values = static_cast<int>(random() % 8);
      for (int v = 0; v < values; ++v) {
        if (v > 0) content += random_separator(random);
        content += random_value(random, plain_only || random() % 6 != 0);
      }
      content += random() % 4 == 0 ? "\r\n" : "\n";
    }
  }
  if (random() % 5 == 0) content.resize(random() % content.size());
  return content;
}

TEST(WholeRun, TheProgramGivesTheSameStatusDiagnosticAndTimesFileOnBothPaths) {
  std::mt19937 random(4242);
  for (int run = 0; run < 60; ++run) {
    TempDir dir;
    write_file(dir.file("qor.inp"), "QORxyzBM\n1\n");
    std::string content = random_raw_file(random);
    SCOPED_TRACE(::testing::Message() << "run " << run << ": '" << content.substr(0, 300) << "'");
    write_file(dir.file("QORBM001.raw"), content);
    ProcessOptions options;
    options.working_directory = dir.path();
    options.environment = {"FOR_DISABLE_STACK_TRACE=1"};
    ProcessResult general = run_process({QOR_GENERAL_PATH_PROGRAM_PATH}, options);
    std::string general_times = file_exists(dir.file("times001.dat")) ? read_file(dir.file("times001.dat")) : "-";
    std::remove(dir.file("times001.dat").c_str());
    ProcessResult short_path = run_process({QOR_PROGRAM_PATH}, options);
    std::string short_path_times =
        file_exists(dir.file("times001.dat")) ? read_file(dir.file("times001.dat")) : "-";
    EXPECT_EQ(short_path.exit_status, general.exit_status);
    EXPECT_EQ(short_path.term_signal, general.term_signal);
    EXPECT_EQ(short_path.standard_error, general.standard_error);
    EXPECT_EQ(short_path_times, general_times);
  }
}
#endif

}  // namespace
