// Fixed-field editing on real units: the run's three programs, the integer
// field rule, the record length, growth of a file record, reversion and the
// limits of the internal write.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "extraction/fixed_field.hpp"
#include "extraction/integer_output.hpp"
#include "extraction/format_programs.hpp"
#include "support/unit_fixture.hpp"

using namespace test_support;

namespace {

// Each helper runs one whole statement. The first call takes the context, the format program and
// item 0; every further item goes to the matching _xmit call with the same context, and the item
// flagged last ends the statement. The static helpers leave opening and closing of units to the
// tests.
class FixedField : public UnitTest {
 protected:
  void SetUp() override {
    UnitTest::SetUp();
    // Diagnostics are compared byte for byte: the message line alone.
    set_environment("FOR_DISABLE_STACK_TRACE", "1");
  }

  // One write statement of the values with program on a connected unit.
  static IoStatus write_values(int unit, const FormatProgram& program, std::vector<std::int32_t> values,
                               std::uint32_t branches = branch_none) {
    // The items point into values, which is taken by value so that the integers are writable and
    // stay in place until the statement has ended.
    std::vector<ValueItem> items;
    for (std::int32_t& value : values) items.push_back(integer_item(&value));
    // The statement ends at the flagged item, so the list must hold at least one value: back() on
    // an empty vector is undefined.
    items.back().last = true;
    StatementContext context{};
    IoStatus status = for_write_seq_fmt(&context, unit, branches, &items[0], &program);
    // A non-zero status ends the loop, so nothing more is sent to a failed statement and the
    // caller gets the status of the call that failed.
    for (std::size_t i = 1; i < items.size() && status == 0; ++i) status = for_write_seq_fmt_xmit(&context, &items[i]);
    return status;
  }

  // One read statement into character items of the given lengths.
  static std::vector<std::string> read_texts(int unit, const FormatProgram& program,
                                             const std::vector<std::uint32_t>& lengths,
                                             std::uint32_t branches = branch_none, IoStatus* status = nullptr) {
    std::vector<std::string> texts;
    // The question marks show which items a read never filled. All the strings must exist before
    // the next loop takes their addresses, since growing the vector moves them.
    for (std::uint32_t length : lengths) texts.emplace_back(length, '?');
    std::vector<ValueItem> items;
    for (std::string& text : texts) items.push_back(character_item(text.data(), static_cast<std::uint32_t>(text.size())));
    items.back().last = true;
    StatementContext context{};
    IoStatus result = for_read_seq_fmt(&context, unit, branches, &items[0], &program);
    for (std::size_t i = 1; i < items.size() && result == 0; ++i) result = for_read_seq_fmt_xmit(&context, &items[i]);
    // Without an error or end branch a failure ends the process instead of returning, so only
    // callers that pass a branch can see a non-zero status here.
    if (status != nullptr) *status = result;
    return texts;
  }

  // One internal write of the values into a variable of length characters;
  // the variable starts as x's.
  static std::string write_internal(const FormatProgram& program, std::vector<std::int32_t> values,
                                    std::uint32_t length, std::uint32_t branches = branch_none,
                                    IoStatus* status = nullptr) {
    // The x's tell a variable that was left alone from one that was filled with blanks.
    std::string target(length, 'x');
    std::vector<ValueItem> items;
    for (std::int32_t& value : values) items.push_back(integer_item(&value));
    items.back().last = true;
    StatementContext context{};
    IoStatus result = for_write_int_fmt(&context, branches, target.data(), length, &items[0], &program);
    for (std::size_t i = 1; i < items.size() && result == 0; ++i) result = for_write_int_fmt_xmit(&context, &items[i]);
    if (status != nullptr) *status = result;
    return target;
  }
};

// Columns four to six are skipped and a short record reads as if padded with blanks: "ABCxyzD"
// gives "ABC" and "D ". A tab counts as one column, and the carriage return in "AB\r" belongs to
// the line end, so it reads as a blank.
TEST_F(FixedField, ControlFormatTakesColumnsOneToThreeAndSevenToEight) {
  const struct {
    std::string record;
    std::string prefix;
    std::string tag;
  } cases[] = {
      {"ABCxyzDE", "ABC", "DE"},   {"ABCxyzDE trailing", "ABC", "DE"}, {"ABCxy", "ABC", "  "},
      {"ABCxyzD", "ABC", "D "},    {"", "   ", "  "},                   {"A\tCxyzDE", "A\tC", "DE"},
      {"AB\r", "AB ", "  "},
  };
  const std::string path = dir.file("qor.inp");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    // The second record shows that nothing reads past the first record's end
    // and that the next read starts with the next record.
    write_file(path, c.record + "\nNXT\n");
    ASSERT_EQ(open_unit(1, path), 0);
    EXPECT_EQ(read_texts(1, control_format, {3, 2}), (std::vector<std::string>{c.prefix, c.tag}));
    // NXT has only three columns, so the tag comes back blank.
    EXPECT_EQ(read_texts(1, control_format, {3, 2}), (std::vector<std::string>{"NXT", "  "}));
    // A finished statement must release its unit, or the next one on it would find it in use.
    EXPECT_FALSE(unit_slot(1).busy.load());
    // Unit 1 is opened again for each case, on a file with new contents.
    close_unit(1);
  }
}

// The field is always three columns wide, whatever the item's length. A short record is padded
// first and cut afterwards: "AB" becomes "AB ", whose rightmost two characters are "B ", and "A"
// into one character gives a blank. Control and high bytes pass through unchanged.
TEST_F(FixedField, CharacterItemTakesTheRightmostCharactersOrIsPaddedWithBlanks) {
  static constexpr EditItem width_three[] = {edit_char_field(3)};
  static constexpr FormatProgram program = make_format_program(width_three);
  const struct {
    std::string record;
    std::uint32_t length;
    std::string expected;
  } cases[] = {
      {"ABC", 5, "ABC  "}, {"ABC", 3, "ABC"}, {"ABC", 2, "BC"}, {"ABC", 1, "C"},
      {"AB", 2, "B "},     {"AB", 5, "AB   "}, {"A", 1, " "},   {"\x01\xff\x7f", 3, "\x01\xff\x7f"},
  };
  const std::string path = dir.file("chars.txt");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record + " into " + std::to_string(c.length));
    write_file(path, c.record + "\n");
    ASSERT_EQ(open_unit(1, path), 0);
    EXPECT_EQ(read_texts(1, program, {c.length}), std::vector<std::string>{c.expected});
    close_unit(1);
  }
}

// Three digits are the minimum as well as the width, so a negative value never fits: -5 would need
// the four characters of "-005". Asterisks are a normal result of the write, not an error, hence
// the status 0.
TEST_F(FixedField, CodeFormatGivesThreeDigitsOrAsterisks) {
  const struct {
    std::int32_t value;
    const char* code;
  } cases[] = {
      {5, "005"},    {0, "000"},   {42, "042"},   {999, "999"},         {1000, "***"},
      {-5, "***"},   {-99, "***"}, {-2147483648, "***"}, {2147483647, "***"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // The start value is none of the expected results, so the 0 checked below must come from the
    // statement.
    IoStatus status = -2;
    EXPECT_EQ(write_internal(code_format, {c.value}, 3, branch_none, &status), c.code);
    EXPECT_EQ(status, 0);
  }
}

// A width of two with at least one digit gives " 7"; the remaining three of the five characters
// must turn from x's into blanks.
TEST_F(FixedField, InternalWriteFillsTheWholeVariable) {
  static constexpr EditItem narrow[] = {edit_int_field(2, 1)};
  static constexpr EditItem trailing_skip[] = {edit_int_field(3, 3), edit_skip(5)};
  EXPECT_EQ(write_internal(make_format_program(narrow), {7}, 5), " 7   ");
  // A skip past the end that no field follows is no overflow.
  EXPECT_EQ(write_internal(make_format_program(trailing_skip), {7}, 3), "007");
}

// The widths 1, 2, 3, 2, 2 and 2 make 12 columns, and the five blanks between them make 17. Each
// field overflows by itself: in the third row -1, 100 and -5 become asterisks while 99, 0 and 7
// still print.
TEST_F(FixedField, TimesFormatWritesSeventeenColumnsPerRecord) {
  const std::string path = dir.file("times005.dat");
  ASSERT_EQ(open_unit(2, path), 0);
  const std::vector<std::vector<std::int32_t>> rows = {
      {1, 4, 123, 7, 8, 9},
      {0, 0, 0, 0, 0, 0},
      {-1, 100, -5, 99, 0, 7},
      {9, 99, 999, 100, -1, 2147483647},
  };
  for (const auto& row : rows) EXPECT_EQ(write_values(2, times_format, row), 0);
  EXPECT_FALSE(unit_slot(2).busy.load());
  // The file is read while the unit is still open, so each statement's record must have reached
  // the file by the time it returns.
  EXPECT_EQ(read_file(path),
            "1 04 123 07 08 09\r\n"
            "0 00 000 00 00 00\r\n"
            "* ** *** 99 00 07\r\n"
            "9 99 999 ** ** **\r\n");
}

// The number gets at least m digits with the sign directly before them, set to the right in w
// columns. If sign and digits need more than w, the whole field is asterisks and the status is 2:
// -12 with m 4 is "-0012", which fits w 5 but not w 4. The lowest 32-bit value needs 11 columns,
// ten digits and a sign.
TEST_F(FixedField, IntegerFieldRule) {
  const struct {
    std::int32_t value;
    std::uint32_t w;
    std::uint32_t m;
    const char* text;
    int status;
  } cases[] = {
      {5, 4, 1, "   5", 0},       {-5, 4, 1, "  -5", 0},     {-5, 4, 2, " -05", 0},   {0, 3, 1, "  0", 0},
      {12, 5, 4, " 0012", 0},     {-12, 5, 4, "-0012", 0},   {-12, 4, 4, "****", 2},  {-1, 2, 1, "-1", 0},
      {-10, 2, 1, "**", 2},       {123, 2, 1, "**", 2},      {7, 1, 1, "7", 0},       {-7, 1, 1, "*", 2},
      {2147483647, 10, 1, "2147483647", 0},                  {-2147483648, 11, 1, "-2147483648", 0},
      {-2147483648, 10, 1, "**********", 2},                 {-2147483648, 12, 11, "-02147483648", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " w " + std::to_string(c.w) + " m " + std::to_string(c.m));
    // The buffer is exactly w characters, with no room for a terminator, and a question mark left
    // in it would show a column that was not written.
    std::string field(c.w, '?');
    EXPECT_EQ(cvt_integer_to_text(c.value, c.w, c.m, 0, field.data()), c.status);
    EXPECT_EQ(field, c.text);
  }
}

// Each row is one write statement on the same file, so that every statement
// is also seen to start afresh at column 1 after a longer record.
TEST_F(FixedField, RecordEndsAtTheLastFieldAndGrowsAsFieldsNeed) {
  // A skip only moves the position. Blanks appear once a later field is written beyond them, so
  // this record is "07" without five trailing blanks.
  static constexpr EditItem trailing[] = {edit_int_field(2, 2), edit_skip(5)};
  static constexpr EditItem leading[] = {edit_skip(3), edit_int_field(2, 2)};
  // The two fields end at column 137: 130 skipped, three digits, one skipped, three digits.
  static constexpr EditItem past_area[] = {edit_skip(130), edit_int_field(3, 3), edit_skip(1), edit_int_field(3, 3)};
  static constexpr EditItem past_buffer[] = {edit_skip(9000), edit_int_field(1)};
  const struct {
    FormatProgram program;
    std::vector<std::int32_t> values;
    std::string record;
  } cases[] = {
      {make_format_program(past_buffer), {7}, std::string(9000, ' ') + "7"},
      {make_format_program(trailing), {7}, "07"},
      {make_format_program(past_area), {7, 8}, std::string(130, ' ') + "007 008"},
      {make_format_program(leading), {7}, "   07"},
  };
  const std::string path = dir.file("out.txt");
  ASSERT_EQ(open_unit(2, path), 0);
  std::string expected;
  for (const auto& c : cases) {
    EXPECT_EQ(write_values(2, c.program, c.values), 0);
    expected += c.record + "\r\n";
  }
  EXPECT_EQ(read_file(path), expected);
}

// When the values outlast the format, the record ends and the format resumes at its last outer
// group, with that group's repeat count. Here 1, 2 and 3 fill "01 2 3", then 4 and 5 go through
// the group alone as " 4 5". Without a group the whole format repeats, one record for each value.
TEST_F(FixedField, ReversionEndsTheRecordAndRepeatsTheLastOuterGroup) {
  static constexpr EditItem with_group[] = {edit_int_field(2, 2), edit_group_open(2), edit_skip(1),
                                            edit_int_field(1), edit_group_close()};
  static constexpr EditItem without_group[] = {edit_int_field(2, 2)};
  const std::string path = dir.file("out.txt");
  ASSERT_EQ(open_unit(2, path), 0);
  EXPECT_EQ(write_values(2, make_format_program(with_group), {1, 2, 3, 4, 5}), 0);
  EXPECT_EQ(write_values(2, make_format_program(without_group), {1, 2, 3}), 0);
  EXPECT_EQ(read_file(path), "01 2 3\r\n 4 5\r\n01\r\n02\r\n03\r\n");
}

// The format has one field for two items, so the second item comes from column 1 of the next
// record and the rest of the first, "xx", is dropped.
TEST_F(FixedField, ReversionOnInputReadsTheNextRecord) {
  static constexpr EditItem pair[] = {edit_char_field(2)};
  static constexpr FormatProgram program = make_format_program(pair);
  const std::string path = dir.file("in.txt");
  write_file(path, "ABxx\nCDyy\nEF\n");
  ASSERT_EQ(open_unit(1, path), 0);
  EXPECT_EQ(read_texts(1, program, {2, 2}), (std::vector<std::string>{"AB", "CD"}));
  IoStatus status = 0;
  // EF fills the first item, and the end of the file is met only on reversion, in the middle of
  // the statement. It still takes the end branch and releases the unit.
  read_texts(1, program, {2, 2}, branch_end, &status);
  EXPECT_EQ(status, -1);
  EXPECT_FALSE(unit_slot(1).busy.load());
}

// Eight nested groups, each repeated twice, give 2 to the power 8, or 256, passes over the single
// field.
TEST_F(FixedField, GroupsNestEightDeep) {
  std::vector<EditItem> items;
  for (int depth = 0; depth < 8; ++depth) items.push_back(edit_group_open(2));
  items.push_back(edit_int_field(1));
  for (int depth = 0; depth < 8; ++depth) items.push_back(edit_group_close());
  // The program only points at the items, so the vector must outlive it and must not change from
  // here on.
  const FormatProgram program{items.data(), static_cast<std::uint32_t>(items.size())};
  ASSERT_TRUE(format_well_formed(program));
  std::vector<std::int32_t> values;
  std::string record;
  for (int i = 0; i < 256; ++i) {
    values.push_back(i % 10);
    record += static_cast<char>('0' + i % 10);
  }
  // One value more reverts to the outermost group: a second record.
  values.push_back(3);
  const std::string path = dir.file("out.txt");
  ASSERT_EQ(open_unit(2, path), 0);
  EXPECT_EQ(write_values(2, program, values), 0);
  EXPECT_EQ(read_file(path), record + "\r\n3\r\n");
}

// If a pass over the format, or over the group reverted to, meets no data field while a value is
// waiting, it would repeat for ever. The statement must fail with 60 instead.
TEST_F(FixedField, PassWithoutDataItemIsAnInfiniteFormatLoop) {
  static constexpr EditItem only_skip[] = {edit_skip(2)};
  // The value 1 uses the only integer field; the value 2 then reverts to a group that holds
  // nothing but a skip.
  static constexpr EditItem empty_reverted_group[] = {edit_int_field(1), edit_group_open(2), edit_skip(1),
                                                      edit_group_close()};
  const std::string path = dir.file("out.txt");
  ASSERT_EQ(open_unit(2, path), 0);
  EXPECT_EQ(write_values(2, make_format_program(only_skip), {1}, branch_err), 60);
  EXPECT_FALSE(unit_slot(2).busy.load());
  // The first record is finished when the group is reverted to; the second fails.
  EXPECT_EQ(write_values(2, make_format_program(empty_reverted_group), {1, 2}, branch_err), 60);
  EXPECT_EQ(read_file(path), "1\r\n");
  // GTEST_SKIP returns from the test, so the status checks stand above it and run everywhere.
  if (!death_tests_compare_bytes()) GTEST_SKIP() << "the end of the process is checked on real programs here";
  // With no error branch the process exits with the error number as its status. An internal write
  // has no unit of its own, and the message reports it as unit -5.
  EXPECT_EXIT(write_internal(make_format_program(only_skip), {1}, 3), ::testing::ExitedWithCode(60),
              ::testing::StrEq("forrtl: severe (60): infinite format loop, unit -5, file Internal Formatted Write\r\r\n"));
}

// Both programs need four columns in a variable of three: one through a field of width four, the
// other through a skip of two before a field of width two.
TEST_F(FixedField, FieldPastTheEndOfTheVariableOverflowsTheRecord) {
  static constexpr EditItem too_wide[] = {edit_int_field(4)};
  static constexpr EditItem after_skip[] = {edit_skip(2), edit_int_field(2)};
  static constexpr EditItem one_field[] = {edit_int_field(3)};
  const FormatProgram programs[] = {make_format_program(too_wide), make_format_program(after_skip)};
  for (const FormatProgram& program : programs) {
    IoStatus status = 0;
    // With an error branch the variable keeps what it held.
    EXPECT_EQ(write_internal(program, {1}, 3, branch_err, &status), "xxx");
    EXPECT_EQ(status, 66);
  }
  // The variable is one record: reversion has none to go to.
  IoStatus status = 0;
  // The first value fills all three characters, so the second would need a new record.
  write_internal(make_format_program(one_field), {1, 2}, 3, branch_err, &status);
  EXPECT_EQ(status, 66);
  if (!death_tests_compare_bytes()) GTEST_SKIP() << "the end of the process is checked on real programs here";
  EXPECT_EXIT(
      write_internal(make_format_program(too_wide), {1}, 3), ::testing::ExitedWithCode(66),
      ::testing::StrEq("forrtl: severe (66): output statement overflows record, unit -5, file Internal Formatted Write\r\r\n"));
}

TEST_F(FixedField, WriteToReadOnlyUnitFailsBeforeAnyRecord) {
  const std::string path = dir.file("times005.dat");
  write_file(path, "old\r\n");
  ASSERT_EQ(open_unit(2, path), 0);
  // Permission bits do not hold for root; the flag is what the open sets.
  unit_record(2)->read_only = true;
  // The check comes before any output, so the old contents must survive both this call and the one
  // that ends its process.
  EXPECT_EQ(write_values(2, times_format, {1, 2, 3, 4, 5, 6}, branch_err), 47);
  EXPECT_FALSE(unit_slot(2).busy.load());
  if (!death_tests_compare_bytes()) GTEST_SKIP() << "the end of the process is checked on real programs here";
  EXPECT_EXIT(write_values(2, times_format, {1, 2, 3, 4, 5, 6}), ::testing::ExitedWithCode(47),
              ::testing::StrEq("forrtl: severe (47): write to READONLY file, unit 2, file " + path + "\r\r\n"));
  EXPECT_EQ(read_file(path), "old\r\n");
}

TEST_F(FixedField, EndOfFileAtTheStartOfARead) {
  const std::string path = dir.file("qor.inp");
  // Nothing has written this file, so the open succeeds on an empty one and the first read meets
  // its end at once.
  ASSERT_EQ(open_unit(1, path), 0);
  IoStatus status = 0;
  const std::vector<std::string> texts = read_texts(1, control_format, {3, 2}, branch_end, &status);
  EXPECT_EQ(status, -1);
  // The items keep their question marks: a read that ends before any record neither fills nor
  // blanks them.
  EXPECT_EQ(texts, (std::vector<std::string>{"???", "??"}));
  EXPECT_FALSE(unit_slot(1).busy.load());
  // Closing and opening again lets the next read meet the end of the file on a fresh unit, not on
  // one that has already reported it.
  close_unit(1);
  ASSERT_EQ(open_unit(1, path), 0);
  if (!death_tests_compare_bytes()) GTEST_SKIP() << "the end of the process is checked on real programs here";
  // The same condition that gives -1 through the end branch ends the process with status 24 when
  // there is no branch.
  EXPECT_EXIT(read_texts(1, control_format, {3, 2}), ::testing::ExitedWithCode(24),
              ::testing::StrEq("forrtl: severe (24): end-of-file during read, unit 1, file " + path + "\r\r\n"));
}

}  // namespace
