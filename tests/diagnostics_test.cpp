// Diagnostics on a real process: the exact bytes on standard error and the
// exit status, the status return's decisions, termination and the stop.
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "record_io/free_format/free_format.hpp"
#include "record_io/record_writer.hpp"
#include "runtime_services/diagnostics.hpp"
#include "runtime_services/env_switch.hpp"
#include "record_io/statement_end.hpp"
#include "runtime_services/termination.hpp"
#include "support/unit_fixture.hpp"

using namespace test_support;
using ::testing::ExitedWithCode;
using ::testing::StrEq;

namespace {

// Adds nothing to the base fixture, which supplies the directory that dir.file names paths in.
// Tests whose call ends the process wrap it in EXPECT_EXIT, which runs it in a child: the parent
// sees the exit status and standard error, while its own units and locks stay as they were. Calls
// that return are checked in the test's own process.
class Diagnostics : public UnitTest {};

TEST_F(Diagnostics, EndOfFileWithoutBranchIsReportedWithTheFullPath) {
  std::string path = dir.file("qor.inp");
  ASSERT_EQ(open_unit(1, path), 0);
  LogicalUnit* unit = nullptr;
  // branch_none means the statement handles no condition itself, so the return below ends the
  // process with the diagnostic's number as exit status instead of handing back a status.
  ASSERT_EQ(for__acquire_lun(1, branch_none, &unit), 0u);
  EXPECT_EXIT(for__io_return(io_release, severe_code(err_end_of_file), severe_code(err_end_of_file), unit),
              ExitedWithCode(24),
              StrEq("forrtl: severe (24): end-of-file during read, unit 1, file " + path + "\r\r\n"));
}

// An error branch also clears the unit's kept system error; an end-of-file
// branch leaves it.
TEST_F(Diagnostics, BranchesTakeTheirConditionsSilently) {
  ASSERT_EQ(open_unit(1, dir.file("in.txt")), 0);
  // End of file comes back as -1 even through an error branch, not as its number 24; other
  // conditions come back as their own number, such as 59 or 64.
  const struct {
    std::uint32_t branches;
    DiagnosticCode code;
    IoStatus status;
    std::uint32_t system_error_after;
  } cases[] = {
      {branch_end, severe_code(err_end_of_file), -1, EIO},
      {branch_err, severe_code(err_end_of_file), -1, 0},
      {branch_err, severe_code(err_list_syntax), 59, 0},
      {branch_err | branch_end, severe_code(err_input_conversion), 64, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "branches " << c.branches << ", number " << code_number(c.code));
    LogicalUnit* unit = nullptr;
    ASSERT_EQ(for__acquire_lun(1, c.branches, &unit), 0u);
    // Set to a nonzero value before each call, so that a cleared field (0) can be told from one
    // left alone (EIO).
    unit->last_system_error = EIO;
    EXPECT_EQ(for__io_return(io_release, c.code, c.code, unit), c.status);
    EXPECT_EQ(unit->last_system_error, c.system_error_after);
    // io_release must have given the unit back, or the next pass could not acquire it; taking a
    // branch does not disconnect the file.
    EXPECT_FALSE(unit_slot(1).busy.load());
    EXPECT_TRUE(unit->connected);
  }
}

// A statement that could not get its unit record: an end-of-file branch
// takes end of file only, never the failures that kept the unit from it.
TEST_F(Diagnostics, WithoutItsUnitRecordAStatementsEndBranchTakesEndOfFileOnly) {
  const struct {
    std::uint32_t branches;
    DiagnosticCode code;
    IoStatus status;
  } returned[] = {
      {branch_end, severe_code(err_end_of_file), -1},
      {branch_err, severe_code(err_end_of_file), -1},
      {branch_err, severe_code(err_recursive_io), 40},
      {branch_err | branch_end, severe_code(err_no_memory), 41},
  };
  for (const auto& c : returned) {
    SCOPED_TRACE(::testing::Message() << "branches " << c.branches << ", number " << code_number(c.code));
    // The 3 is the unit number. With no unit record to consult, the branches are passed in
    // directly rather than taken from an earlier acquire.
    EXPECT_EQ(for__io_return_unitless(c.code, 3, c.branches), c.status);
  }
  const std::string recursive = "forrtl: severe (40): recursive I/O operation, unit 3, file \"Unknown\"\r\r\n";
  // The conditions no given branch covers: an end-of-file branch does not catch 40 or 41, so the
  // process ends just as with no branch at all. The text of 41 names no unit, although unit 3 is
  // passed.
  const struct {
    std::uint32_t branches;
    DiagnosticCode code;
    std::string message;
  } reported[] = {
      {branch_end, severe_code(err_recursive_io), recursive},
      {branch_end, severe_code(err_no_memory), "forrtl: severe (41): insufficient virtual memory\r\r\n"},
      {branch_none, severe_code(err_recursive_io), recursive},
  };
  for (const auto& c : reported) {
    SCOPED_TRACE(::testing::Message() << "branches " << c.branches << ", number " << code_number(c.code));
    EXPECT_EXIT(for__io_return_unitless(c.code, 3, c.branches), ExitedWithCode(static_cast<int>(code_number(c.code))),
                StrEq(c.message));
  }
}

TEST_F(Diagnostics, SystemErrorLineComesFirstAndIsCleared) {
  std::string path = dir.file("times.dat");
  ASSERT_EQ(open_unit(2, path), 0);
  LogicalUnit* unit = nullptr;
  ASSERT_EQ(for__acquire_lun(2, branch_none, &unit), 0u);
  // Stands in for a failed system call: its text must form a line of its own ahead of the severe
  // message, ending in one carriage return where the severe line has two.
  unit->last_system_error = ENOSPC;
  EXPECT_EXIT(for__io_return(io_release, severe_code(err_write), severe_code(err_write), unit), ExitedWithCode(38),
              StrEq("forrtl: No space left on device\r\nforrtl: severe (38): error during write, unit 2, file " +
                    path + "\r\r\n"));
}

TEST_F(Diagnostics, UnitWithoutANameShowsUnknownInQuotes) {
  LogicalUnit* unit = nullptr;
  // Unit 4 is acquired without having been opened, so it has no path to show. The placeholder is
  // quoted, while a real path is printed bare.
  ASSERT_EQ(for__acquire_lun(4, branch_none, &unit), 0u);
  EXPECT_EXIT(for__io_return(io_release, severe_code(err_list_syntax), severe_code(err_list_syntax), unit),
              ExitedWithCode(59), StrEq("forrtl: severe (59): list-directed I/O syntax error, unit 4, file \"Unknown\"\r\r\n"));
}

TEST_F(Diagnostics, CodesAndTexts) {
  // An exit status keeps 8 bits, so 999 arrives as 231 (999 - 3 * 256). The text for an unknown
  // number ends in a single carriage return.
  EXPECT_EXIT(for__issue_diagnostic(severe_code(999), 0), ExitedWithCode(999 & 0xFF),
              StrEq("forrtl: severe (999): Message not found\r\n"));
  // The second argument counts the values that follow. This message uses neither of its two, and
  // they must not disturb the output.
  EXPECT_EXIT(for__issue_diagnostic(severe_code(err_no_memory), 2, 1, "x"), ExitedWithCode(41),
              StrEq("forrtl: severe (41): insufficient virtual memory\r\r\n"));
  // The value is passed twice because the text prints it twice, in hexadecimal and in decimal:
  // 0x1234 is 4660.
  EXPECT_EXIT(for__issue_diagnostic(severe_code(err_other_exception), 2, 0x1234L, 0x1234L), ExitedWithCode(172),
              StrEq("forrtl: severe (172): Program Exception - exception code = 0x1234 (4660)\r\r\n"));
  EXPECT_EXIT(for__issue_diagnostic(severe_code(err_flawed_divide), 0), ExitedWithCode(201),
              StrEq("forrtl: severe (201): Intel Pentium fdiv flaw detected, please update the processor\r\r\n"));
}

TEST_F(Diagnostics, ErrorSeverityReturnsToItsCaller) {
  // Status 7 can come only from the _Exit after both calls, which proves that each returned. The
  // two lines also show that the messages follow each other in call order.
  EXPECT_EXIT(
      {
        for__issue_diagnostic(error_code(err_console_event), 1, "control-C");
        for__issue_diagnostic(error_code(err_float_overflow), 0);
        std::_Exit(7);
      },
      ExitedWithCode(7),
      StrEq("forrtl: error (200): program aborting due to control-C event\r\r\nforrtl: error (72): floating "
            "overflow\r\r\n"));
}

TEST_F(Diagnostics, SevereDiagnosticClosesEveryUnitWithItsRecordsInPlace) {
  std::string path = dir.file("times.dat");
  // Longer than the new record, so a tail left behind by a missing truncation would show up in the
  // final comparison.
  write_file(path, "an older and longer content\r\n");
  EXPECT_EXIT(
      {
        open_unit(1, dir.file("raw.raw"));
        open_unit(2, path);
        LogicalUnit* unit = unit_record(2);
        for__begin_output_record(unit);
        unit->record_buffer[0] = '7';
        unit->high_water = 1;
        for__put_sf(unit);
        for__issue_diagnostic(severe_code(err_end_of_file), 2, 1, "raw.raw");
      },
      ExitedWithCode(24), "");
  // Read after the child has ended: one byte of data plus the line end is 3 bytes, with nothing
  // left of the 29 older ones. The empty pattern above accepts whatever was written to standard
  // error.
  EXPECT_EQ(read_file(path), "7\r\n");
}

TEST_F(Diagnostics, TerminationPassesOverABusyUnit) {
  ASSERT_EQ(open_unit(1, dir.file("a.txt")), 0);
  ASSERT_EQ(open_unit(2, dir.file("b.txt")), 0);
  LogicalUnit* held = nullptr;
  ASSERT_EQ(for__acquire_lun(2, branch_none, &held), 0u);
  // Runs in the test's own process, so it must return. Unit 1 is free and gets closed; unit 2 is
  // still held and must be neither closed nor released.
  for__exit_handler();
  EXPECT_FALSE(unit_record(1)->connected);
  EXPECT_TRUE(held->connected);
  EXPECT_TRUE(unit_slot(2).busy.load());
  for__release_lun(2);
}

// A statement that names a unit another statement holds fails at its first
// call, before it reads anything, and leaves the unit to its holder.
TEST_F(Diagnostics, StatementOnAUnitThatAnotherStatementHoldsIsRecursiveIo40) {
  std::string path = dir.file("raw.raw");
  write_file(path, "17 18\n");
  ASSERT_EQ(open_unit(1, path), 0);
  LogicalUnit* held = nullptr;
  ASSERT_EQ(for__acquire_lun(1, branch_none, &held), 0u);
  // Differs from the file's first value, 17, so an unchanged 5 shows that the refused read stored
  // nothing.
  std::int32_t value = 5;
  const ValueItem item = integer_item(&value, true);
  StatementContext context{};
  EXPECT_EQ(for_read_seq_lis(&context, 1, branch_err, &item), 40);
  EXPECT_EQ(value, 5);
  EXPECT_TRUE(unit_slot(1).busy.load());
  EXPECT_TRUE(held->connected);
  // An end-of-file branch does not cover error 40, so it ends the process like no branch. The file
  // shows as "Unknown" although the unit is connected, because the statement never got the unit's
  // record.
  for (std::uint32_t branches : {branch_none, branch_end}) {
    SCOPED_TRACE(::testing::Message() << "branches " << branches);
    EXPECT_EXIT(for_read_seq_lis(&context, 1, branches, &item), ExitedWithCode(40),
                StrEq("forrtl: severe (40): recursive I/O operation, unit 1, file \"Unknown\"\r\r\n"));
  }
  for__release_lun(1);
  // The refused statement used this context, so the next one starts from a zeroed one. Once the
  // holder has let go, the same read succeeds.
  context = StatementContext{};
  EXPECT_EQ(for_read_seq_lis(&context, 1, branch_err, &item), 0);
  EXPECT_EQ(value, 17);
}

TEST_F(Diagnostics, InconsistentUnitTableIsInternalCheck8) {
  ASSERT_EQ(open_unit(1, dir.file("a.txt")), 0);
  // The record in slot 1 now claims to be unit 5, a mismatch the exit handler must detect. The
  // pattern leaves the source line number open.
  unit_record(1)->unit_number = 5;
  EXPECT_EXIT(for__exit_handler(), ExitedWithCode(8),
              ::testing::MatchesRegex("forrtl: severe \\(8\\): internal consistency check failure, file "
                                      "units_at_exit\\.cpp, line [0-9]+\r\r\n"));
  // The child's exit left the parent's table still altered; without this, a later exit pass here
  // would fail the same check.
  unit_record(1)->unit_number = 1;
}

TEST_F(Diagnostics, BareStopWritesNothingAndEndsWithZero) {
  ASSERT_EQ(open_unit(1, dir.file("a.txt")), 0);
  EXPECT_EXIT(for_stop_core(nullptr, 0, 0), ExitedWithCode(0), StrEq(""));
  EXPECT_EXIT(for_exit(2), ExitedWithCode(2), StrEq(""));
}

TEST(EnvironmentSwitch, OnOnlyForTrueYesOrANonzeroNumber) {
  // Digits count when at least one is nonzero, so "007" is on and "00" is off. A sign, a leading
  // blank or a trailing letter spoils a number, and "on" is not an accepted word.
  const struct {
    const char* value;
    bool on;
  } cases[] = {
      {"T", true},   {"true", true}, {"yes", true}, {"Y", true},   {"YES", true}, {"t", true},
      {"1", true},   {"12", true},   {"007", true}, {"0", false},  {"00", false}, {"no", false},
      {"false", false}, {"on", false}, {"1x", false}, {"-1", false}, {" 1", false}, {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // The final 1 lets each value replace the one before.
    setenv("QOR_TEST_SWITCH", c.value, 1);
    EXPECT_EQ(for_check_env_name("QOR_TEST_SWITCH"), c.on);
  }
  unsetenv("QOR_TEST_SWITCH");
  EXPECT_FALSE(for_check_env_name("QOR_TEST_SWITCH"));
  // A longer name that begins with the switch's is another variable.
  setenv("QOR_TEST_SWITCH_TOO", "yes", 1);
  EXPECT_FALSE(for_check_env_name("QOR_TEST_SWITCH"));
  unsetenv("QOR_TEST_SWITCH_TOO");
}

}  // namespace
