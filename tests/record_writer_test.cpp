// The record writer over real files: CR LF, one write per record, the cut of
// an older file, whole records on short writes, and refused or stalled writes.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/files.hpp"
#include "platform/test_hooks.hpp"
#include "record_io/record_writer.hpp"
#include "record_io/statement_end.hpp"
#include "support/unit_fixture.hpp"

using namespace test_support;

namespace {

class RecordWriter : public UnitTest {
 protected:
  // Puts text at column 1 of a fresh output record and writes it.
  DiagnosticCode write_record(int unit_number, const std::string& text) {
    LogicalUnit* unit = unit_record(unit_number);
    for__begin_output_record(unit);
    if (text.size() > unit->record_area) {
      DiagnosticCode code = for__adjust_buffer(unit, static_cast<std::uint32_t>(text.size() - unit->record_area));
      if (code != 0) return code;
    }
    std::memcpy(unit->record_buffer, text.data(), text.size());
    unit->high_water = static_cast<std::uint32_t>(text.size());
    return for__put_sf(unit);
  }
};

TEST_F(RecordWriter, RecordsEndWithCrLfAndCutAnOlderLongerFile) {
  std::string path = dir.file("times005.dat");
  write_file(path, std::string(500, 'o') + "\r\n");
  ASSERT_EQ(open_unit(2, path), 0);
  ASSERT_EQ(write_record(2, "3 04 086 09 30 05"), 0u);
  EXPECT_EQ(read_file(path), "3 04 086 09 30 05\r\n");
  ASSERT_EQ(write_record(2, ""), 0u);
  ASSERT_EQ(write_record(2, std::string(300, 'w')), 0u);
  close_unit(2);
  EXPECT_EQ(read_file(path), "3 04 086 09 30 05\r\n\r\n" + std::string(300, 'w') + "\r\n");
}

TEST_F(RecordWriter, FileWithNoRecordWrittenKeepsItsContent) {
  std::string path = dir.file("times005.dat");
  write_file(path, "old\r\ncontent\r\n");
  ASSERT_EQ(open_unit(2, path), 0);
  close_unit(2);
  EXPECT_EQ(read_file(path), "old\r\ncontent\r\n");
}

TEST_F(RecordWriter, ShortWritesAreContinuedUntilTheRecordIsWhole) {
  std::string path = dir.file("out.dat");
  ASSERT_EQ(open_unit(2, path), 0);
  platform::set_write_chunk_limit(3);
  EXPECT_EQ(write_record(2, "1 04 123 07 08 09"), 0u);
  platform::set_write_chunk_limit(0);
  EXPECT_EQ(read_file(path), "1 04 123 07 08 09\r\n");
}

TEST_F(RecordWriter, RefusedWriteIsFailure38WithTheSystemError) {
  std::string path = dir.file("times005.dat");
  ASSERT_EQ(symlink("/dev/full", path.c_str()), 0);
  ASSERT_EQ(open_unit(2, path), 0);
  EXPECT_FALSE(unit_record(2)->disk_file);
  EXPECT_EQ(write_record(2, "0 00 000 00 00 00"), severe_code(err_write));
  EXPECT_EQ(unit_record(2)->last_system_error, static_cast<std::uint32_t>(ENOSPC));
}

// A write that makes no progress is a failure, not a reason to try again.
// The hook allows far more stalls than the one the writer takes, so that a
// writer that kept trying would at last write the record and fail the test
// rather than hang it.
TEST_F(RecordWriter, WriteThatMakesNoProgressIsFailure38AfterTheWholeRecordsBefore) {
  constexpr std::uint32_t stalls = 1000;
  std::string path = dir.file("times005.dat");
  ASSERT_EQ(open_unit(2, path), 0);
  ASSERT_EQ(write_record(2, "1 04 123 07 08 09"), 0u);
  platform::set_stalled_writes(stalls);
  EXPECT_EQ(write_record(2, "2 04 123 07 08 09"), severe_code(err_write));
  platform::set_stalled_writes(0);
  EXPECT_EQ(unit_record(2)->last_system_error, static_cast<std::uint32_t>(EIO));
  EXPECT_EQ(read_file(path), "1 04 123 07 08 09\r\n");
  // Without an error branch the statement ends the process, the system's
  // text first.
  EXPECT_EXIT(
      {
        platform::set_stalled_writes(stalls);
        LogicalUnit* unit = nullptr;
        for__acquire_lun(2, branch_none, &unit);
        const DiagnosticCode code = write_record(2, "3 04 123 07 08 09");
        for__io_return(io_release, code, code, unit);
      },
      ::testing::ExitedWithCode(38),
      ::testing::StrEq("forrtl: Input/output error\r\nforrtl: severe (38): error during write, unit 2, file " + path +
                       "\r\r\n"));
  EXPECT_EQ(read_file(path), "1 04 123 07 08 09\r\n");
}

TEST_F(RecordWriter, RecordAreaGrowsBlankFilledFromTheColumn) {
  ASSERT_EQ(open_unit(2, dir.file("out.dat")), 0);
  LogicalUnit* unit = unit_record(2);
  for__begin_output_record(unit);
  unit->column = unit->record_buffer + 130;
  ASSERT_EQ(for__adjust_buffer(unit, 10000), 0u);
  EXPECT_EQ(unit->record_area, 134u + 10000u);
  EXPECT_GE(unit->buffer_capacity, unit->record_area);
  EXPECT_EQ(unit->record_end, unit->record_buffer + unit->record_area);
  EXPECT_EQ(std::string(unit->record_buffer + 130, 10004), std::string(10004, ' '));
}

}  // namespace
