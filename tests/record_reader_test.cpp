// The record reader over real files: line ends, Ctrl-Z, the last line without
// LF, long lines and buffer growth.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record_io/byte_scan.hpp"
#include "record_io/record_reader.hpp"
#include "runtime_services/memory.hpp"
#include "runtime_services/test_hooks.hpp"
#include "support/unit_fixture.hpp"

using namespace test_support;

namespace {

class RecordReader : public UnitTest {
 protected:
  // Reads records until end of file (or a failure); the last entry is the
  // result that ended the reading.
  std::vector<std::string> read_all(const std::string& content, DiagnosticCode* ended = nullptr) {
    write_file(dir.file("in.txt"), content);
    EXPECT_EQ(open_unit(1, dir.file("in.txt")), 0);
    LogicalUnit* unit = unit_record(1);
    std::vector<std::string> records;
    for (;;) {
      DiagnosticCode code = for__get_su(unit);
      if (code != 0) {
        if (ended != nullptr) *ended = code;
        break;
      }
      records.emplace_back(unit->column, unit->record_end);
    }
    return records;
  }
};

struct RecordCase {
  const char* name;
  std::string content;
  std::vector<std::string> records;
};

TEST_F(RecordReader, DelimitsRecordsByTheSystemsLineRules) {
  const std::vector<RecordCase> cases = {
      {"lf", "a\nbc\n", {"a", "bc"}},
      {"cr lf", "a\r\nbc\r\n", {"a", "bc"}},
      {"cr inside a line is data", "a\rb\n\r\n", {"a\rb", ""}},
      {"lone cr", "\r\n", {""}},
      {"empty lines", "\n\n\nx\n", {"", "", "", "x"}},
      {"last line without lf", "a\nlast", {"a", "last"}},
      {"last line cr without lf", "a\nlast\r", {"a", "last"}},
      {"empty file", "", {}},
      {"ctrl-z line", "a\n\x1a\nafter\n", {"a"}},
      {"ctrl-z cr lf", "a\n\x1a\r\n", {"a"}},
      {"ctrl-z unterminated", "a\n\x1a", {"a"}},
      {"ctrl-z with text is a record", "\x1a" "b\n\x1a \n", {"\x1a" "b", "\x1a "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DiagnosticCode ended = 0;
    EXPECT_EQ(read_all(c.content, &ended), c.records);
    EXPECT_EQ(ended, end_of_file_code);
    close_unit(1);
  }
}

TEST_F(RecordReader, RecordAfterCtrlZLineIsStillThere) {
  write_file(dir.file("in.txt"), "\x1a\nnext\n");
  ASSERT_EQ(open_unit(1, dir.file("in.txt")), 0);
  LogicalUnit* unit = unit_record(1);
  EXPECT_EQ(for__get_su(unit), end_of_file_code);
  ASSERT_EQ(for__get_su(unit), 0u);
  EXPECT_EQ(std::string(unit->column, unit->record_end), "next");
}

TEST_F(RecordReader, LongFirstLineDoublesTheBufferAsOftenAsNeeded) {
  std::string line(150000, 'x');
  line[0] = 'a';
  line[149999] = 'z';
  EXPECT_EQ(read_all(line + "\r\nshort\n"), (std::vector<std::string>{line, "short"}));
  EXPECT_EQ(unit_record(1)->buffer_capacity, 4 * initial_buffer_capacity);
}

TEST_F(RecordReader, LinesAcrossTheReadBoundaryAreWhole) {
  // Many lines of varying length, so that lines straddle every read.
  std::string content;
  std::vector<std::string> expected;
  for (int i = 0; i < 3000; ++i) {
    std::string line(static_cast<std::size_t>(i % 97), static_cast<char>('a' + i % 26));
    line += std::to_string(i);
    expected.push_back(line);
    content += line + (i % 3 == 0 ? "\r\n" : "\n");
  }
  EXPECT_EQ(read_all(content), expected);
  EXPECT_EQ(unit_record(1)->buffer_capacity, initial_buffer_capacity);
}

TEST_F(RecordReader, LineLongerThanTheMemoryThatCanBeHadIsFailure22) {
  write_file(dir.file("in.txt"), std::string(initial_buffer_capacity + 100, 'x') + "\n");
  ASSERT_EQ(open_unit(1, dir.file("in.txt")), 0);
  for__fail_vm_after(0, 1);
  EXPECT_EQ(for__get_su(unit_record(1)), severe_code(err_record_too_long));
  for__fail_vm_after(-1, 0);
}

}  // namespace

namespace {

// The line-feed search against a byte-at-a-time one: every count up to 80
// and every place of the line feed, with line feeds and other bytes after
// the counted ones (which the search reads, and must not take).
TEST(LineFeedSearch, FindsTheFirstLineFeedAmongTheCountedBytesOnly) {
  for (std::uint32_t count = 0; count <= 80; ++count) {
    for (std::uint32_t place = 0; place <= count + 16; ++place) {
      std::string bytes(count + 32, 'x');
      for (std::size_t i = count; i < bytes.size(); i += 3) bytes[i] = '\n';
      if (place < bytes.size()) bytes[place] = '\n';
      const char* expected = nullptr;
      for (std::uint32_t i = 0; i < count; ++i) {
        if (bytes[i] == '\n') {
          expected = bytes.data() + i;
          break;
        }
      }
      EXPECT_EQ(byte_scan::find_line_feed(bytes.data(), count), expected) << count << " " << place;
    }
  }
}

}  // namespace
