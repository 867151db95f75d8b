// Free-format read statements over real files: separators across records,
// null values, repeat forms, the slash, conversions per item type, logical,
// quoted and paired values, and how failures and end of file end a statement.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "record_io/free_format/free_format.hpp"
#include "runtime_services/memory.hpp"
#include "runtime_services/test_hooks.hpp"
#include "support/unit_fixture.hpp"

using namespace test_support;
using ::testing::ExitedWithCode;
using ::testing::StrEq;

namespace {

constexpr int unit_number = 1;
constexpr std::int32_t old_integer = 777777;
constexpr float old_real = 777.25f;
constexpr int all_items = -1;  // the outcome came with the last item

// The items of one statement: 'i' a 4-byte integer, 'r' a 4-byte real, 'c'
// three characters.
struct Items {
  explicit Items(const std::string& item_kinds)
      : kinds(item_kinds),
        integers(item_kinds.size(), old_integer),
        reals(item_kinds.size(), old_real),
        characters(item_kinds.size(), old_characters) {}
  ValueItem item(std::size_t index) {
    bool last = index + 1 == kinds.size();
    switch (kinds[index]) {
      case 'i':
        return integer_item(&integers[index], last);
      case 'c':
        return character_item(characters[index].data(), 3, last);
      default:
        return real_item(&reals[index], last);
    }
  }
  // "=" for an item left unchanged, else the value as written.
  std::vector<std::string> values() const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      std::ostringstream text;
      if (kinds[i] == 'i' ? integers[i] == old_integer
                          : kinds[i] == 'c' ? characters[i] == old_characters : reals[i] == old_real) {
        text << '=';
      } else if (kinds[i] == 'i') {
        text << integers[i];
      } else if (kinds[i] == 'c') {
        text << characters[i];
      } else {
        text << reals[i];
      }
      out.push_back(text.str());
    }
    return out;
  }
  static inline const std::string old_characters = "old";
  std::string kinds;
  std::vector<std::int32_t> integers;
  std::vector<float> reals;
  std::vector<std::string> characters;
};

struct Outcome {
  IoStatus status;
  int at;  // index of the item whose call returned status, all_items for the last
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  return out << "status " << outcome.status << " at item " << outcome.at;
}

// One statement: the first call, then one continuation call per item until
// the last or until a call ends the statement early.
Outcome read_statement(Items& items, std::uint32_t branches) {
  StatementContext context{};
  if (items.kinds.empty()) return {for_read_seq_lis(&context, unit_number, branches, nullptr), all_items};
  for (std::size_t i = 0; i < items.kinds.size(); ++i) {
    ValueItem item = items.item(i);
    IoStatus status = i == 0 ? for_read_seq_lis(&context, unit_number, branches, &item)
                             : for_read_seq_lis_xmit(&context, &item);
    if (status != 0) return {status, i + 1 == items.kinds.size() ? all_items : static_cast<int>(i)};
  }
  return {0, all_items};
}

std::vector<std::string> split(const std::string& words) {
  std::istringstream in(words);
  std::vector<std::string> out;
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

struct Case {
  std::string input;     // the file's content
  const char* kinds;     // item types
  const char* expected;  // values: "=" unchanged, "?" not defined after a failure
  Outcome outcome = {0, all_items};
  const char* next = nullptr;  // value that a following one-integer statement reads
};

class FreeFormat : public UnitTest {
 protected:
  void open_with(const std::string& content) {
    path = dir.file("values.raw");
    write_file(path, content);
    ASSERT_EQ(open_unit(unit_number, path), 0);
  }
  void run_cases(const std::vector<Case>& cases, std::uint32_t branches) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "input '" << c.input.substr(0, 80) << "' items " << c.kinds);
      open_with(c.input);
      Items items(c.kinds);
      EXPECT_EQ(read_statement(items, branches), c.outcome);
      std::vector<std::string> values = items.values();
      std::vector<std::string> expected = split(c.expected);
      for (std::size_t i = 0; i < expected.size() && i < values.size(); ++i) {
        if (expected[i] == "?") expected[i] = values[i];
      }
      EXPECT_EQ(values, expected);
      if (c.next != nullptr) {
        Items following("i");
        EXPECT_EQ(read_statement(following, branches), (Outcome{0, all_items}));
        EXPECT_EQ(following.values(), split(c.next));
      }
      close_unit(unit_number);
    }
  }
  // A statement that ends the process, run in a child on a freshly opened unit.
  void expect_statement_exit(const std::string& content, const char* kinds, std::uint32_t branches, int number,
                             const char* text) {
    SCOPED_TRACE(::testing::Message() << "input '" << content << "' items " << kinds);
    path = dir.file("values.raw");
    write_file(path, content);
    if (!death_tests_compare_bytes()) GTEST_SKIP() << "the end of the process is checked on real programs here";
    EXPECT_EXIT(
        {
          open_unit(unit_number, path);
          Items items(kinds);
          read_statement(items, branches);
        },
        ExitedWithCode(number), StrEq(message(number, text)));
  }
  std::string message(int number, const char* text) {
    return "forrtl: severe (" + std::to_string(number) + "): " + text + ", unit 1, file " + path + "\r\r\n";
  }
  std::string path;
};

TEST_F(FreeFormat, SeparatorsNullValuesAndRecords) {
  run_cases(
      {
          {"1 2 3\n4,5,6\n7 8 9\n10\n", "iiiiiiii", "1 2 3 4 5 6 7 8", {0, all_items}, "10"},
          {"1,,3\n", "iii", "1 = 3"},
          {",2,3\n", "iii", "= 2 3"},
          {"1 , , 3\n", "iii", "1 = 3"},
          {"1\n,2\n", "ii", "1 2"},
          {"1,\n,2\n", "iii", "1 = 2"},
          {"\t1\t,\t\t2,\n", "ii", "1 2"},
          {"\n  \n\t \n1\n\n \n2\n", "ii", "1 2"},
          {"1         ,         2\n", "ii", "1 2"},  // blank runs longer than eight
          {"1 2 3\n4\n", "i", "1", {0, all_items}, "4"},
      },
      branch_none);
}

TEST_F(FreeFormat, RepeatFormsAndTheSlash) {
  run_cases(
      {
          {"2*5 7 8\n", "iiii", "5 5 7 8"},
          {"3* 4\n", "iiii", "= = = 4"},
          {"3*,4\n", "iiii", "= = = 4"},
          {"2*\n4\n", "iii", "= = 4"},
          {"2* ,4\n", "iii", "= = 4"},    // the asterisk ends a value: the comma separates
          {"2*,,4\n", "iiii", "= = = 4"},  // the form's own comma precedes: a null value
          {"0*5 6\n", "ii", "5 6"},
          {"1*5 6\n", "ii", "5 6"},
          {"2*1.5\n", "ir", "1 1.5"},  // converted afresh for each item's type
          {"3*7\n8\n", "i", "7", {0, all_items}, "8"},  // pending repeats dropped
          {"2*T\n", "ri", "-1 -1"},
          {"1 2 / 9\n", "iiii", "1 2 = ="},
          {"1 2*/ 9\n", "iiii", "1 = = ="},
          {"/\n5\n", "ii", "= =", {0, all_items}, "5"},
      },
      branch_none);
}

TEST_F(FreeFormat, IntegerItems) {
  run_cases(
      {
          {"+007 -2147483648 2147483647\n", "iii", "7 -2147483648 2147483647"},
          {"12.7 -12.7 1E3 1.5d1 -0.5\n", "iiiii", "12 -12 1000 15 0"},
          {"2147483647.9 -2147483648.9\n", "ii", "2147483647 -2147483648"},
          {". + -\n", "iii", "0 0 0"},
          {"T .t. TRUE F .false. f*\n", "iiiiii", "-1 -1 -1 0 0 0"},
          {"t true f\n", "iii", "-1 -1 0"},
      },
      branch_none);
}

TEST_F(FreeFormat, RealItems) {
  run_cases(
      {
          {"1.5 15-1 .5 5. 7 -2.5E2\n", "rrrrrr", "1.5 1.5 0.5 5 7 -250"},
          {"1.0E-50 1+2\n", "rr", "0 100"},
          {"T .TRUE. F .f. t\n", "rrrrr", "-1 -1 0 0 -1"},
      },
      branch_none);
}

// Failures, seen through an error branch: stored ones come with the last
// item, the others end the statement at the item that met them.
TEST_F(FreeFormat, FailuresThroughAnErrorBranch) {
  run_cases(
      {
          {"2147483648\n", "i", "?", {64, all_items}},
          {"-2147483649\n", "i", "?", {64, all_items}},
          {"3.0E9\n", "i", "?", {64, all_items}},
          {"1.0E19\n", "i", "?", {64, all_items}},
          {"-2147483649.0\n", "i", "?", {64, all_items}},
          {"15-1\n", "i", "?", {64, all_items}},
          {"1.0E39\n", "r", "?", {64, all_items}},
          {"'12'\n", "i", "?", {64, all_items}},
          {"1 15-1 3 4 5 6 7 8\n", "iiiiiiii", "1 ? ? ? ? ? ? ?", {64, all_items}},
          {"ABC 1\n", "ii", "= =", {59, 0}},
          {"E5 1\n", "rr", "= =", {59, 0}},
          {"1.2.3 1\n", "ii", "= =", {59, 0}},
          {"1EE2 1\n", "rr", "= =", {59, 0}},
          {"12\r5 1\n", "ii", "= =", {59, 0}},
          {"12\f 5\n", "ii", "= =", {59, 0}},
          {"1 )\n", "ii", "1 =", {59, all_items}},
          {"*5 1\n", "ii", "= =", {59, 0}},
          {"1.5*2 1\n", "ii", "= =", {64, 0}},  // a repeat count that is no integer ends at once
          {"1 2*3*4\n", "iii", "1 = =", {59, 1}},
          {"15-1 X 1\n", "iii", "? = =", {59, 1}},  // the stored 64 is lost
          // A later stored failure replaces an earlier one.
          {"15-1 (1.5, 2.5)\n", "ir", "? ?", {59, all_items}},
          {"(1.5 15-1\n", "ri", "1.5 ?", {64, all_items}},
          // No character item is read in free format: it takes its value and
          // stays as it was, and the items after it go on.
          {"5 17\n", "ci", "= 17", {64, all_items}},
          {"'ab' 17\n", "ci", "= 17", {64, all_items}},
          {"2*5 17\n", "ici", "5 = 17", {64, all_items}},
      },
      branch_err);
}

// Quoted text converts into no numeric item; where it ends shows in the
// record that the next statement begins with.
TEST_F(FreeFormat, QuotedTextUpToItsLimitOverRecords) {
  std::string half(1000, 'x');
  std::string rest(1049, 'y');
  run_cases(
      {
          {"'it''s 5\n'\n7\n", "i", "?", {64, all_items}, "7"},
          {"'" + std::string(2048, 'x') + "'''\n7\n", "i", "?", {64, all_items}, "7"},  // a doubled mark is one
          {"'" + std::string(2049, 'x') + "'''\n7\n", "i", "=", {59, all_items}, "7"},
          {"\"a'b\n\ncd\"\n7\n", "i", "?", {64, all_items}, "7"},
          {"'" + half + "\n" + rest + "'\n7\n", "i", "?", {64, all_items}, "7"},
          {"'" + half + "\n" + rest + "z'\n7\n", "i", "=", {59, all_items}, "7"},
      },
      branch_err);
}

TEST_F(FreeFormat, ParenthesisedPairs) {
  run_cases(
      {
          {"(1.5,2.5) 3\n", "rr", "1.5 3"},
          {"(1.5\n  ,-2.5E3) 4\n", "rr", "1.5 4"},
          {"( 1.5 ,+2.D1)\n", "r", "1.5"},
          {"(,1.5,2.5) 3\n", "rr", "1.5 3"},  // a comma after the parenthesis separates
          // ... also when the comma before the parenthesis separated already.
          {"5 0 0 1 2 3,(,7,8)\n", "iiiiiiii", "5 0 0 1 2 3 7 8"},
          {"1,(\n,2)\n", "ii", "1 2"},
          {"1,(,,2)\n", "iii", "1 = 2"},
          // The pair stays open over the null value, for the item after it.
          {"(,,1.5,2.5) 3\n", "rrr", "= 1.5 3"},
          {"(1.5, 2.5)\n", "r", "1.5", {59, all_items}},
          {"(1.5,2.5\n", "r", "1.5", {59, all_items}},
          {"(1.5,)\n", "r", "1.5", {59, all_items}},  // the second number needs a digit
          {"(1.5,.5)\n", "r", "1.5", {59, all_items}},
          {"(1.5,-)\n", "r", "1.5", {59, all_items}},
          {"(1.5,2E)\n", "r", "1.5", {59, all_items}},
          {"(1,2)\n", "ii", "1 2"},
          {"(1,2)\n", "iii", "1 2 =", {59, all_items}},
          {"((1.5,2.5) 1\n", "rr", "= =", {59, 0}},
          {"2*(1.5\n,2.5) 7\n", "rri", "1.5 1.5 7"},
          // The repeated text outlives its record: the next record refills the buffer.
          {"1" + std::string(8184, ' ') + "2*(1.5\n,2.5) 7" + std::string(9000, ' ') + "\n", "irri", "1 1.5 1.5 7"},
      },
      branch_err);
}

TEST_F(FreeFormat, EmptyListConsumesExactlyOneRecord) {
  run_cases(
      {
          {"1,2/'open\n7\n", "", "", {0, all_items}, "7"},
          {"\n8\n", "", "", {0, all_items}, "8"},
      },
      branch_none);
}

TEST_F(FreeFormat, EndOfFileWithAnEndBranch) {
  run_cases(
      {
          {"1 2\n3\n", "iiiiiiii", "1 2 3 = = = = =", {-1, 3}},
          {"", "ii", "= =", {-1, 0}},
          {"", "", "", {-1, all_items}},
          {"1 15-1\n", "iiii", "1 ? = =", {-1, 2}},  // the stored 64 is lost
          {"'open\n", "i", "=", {-1, all_items}},
          {"(1.5\n", "r", "1.5", {-1, all_items}},
      },
      branch_end);
}

TEST_F(FreeFormat, UnhandledConditionsEndTheProcess) {
  expect_statement_exit("1\n", "ii", branch_none, 24, "end-of-file during read");
  expect_statement_exit("", "", branch_none, 24, "end-of-file during read");
  expect_statement_exit("1 12\r5 3\n", "iii", branch_end, 59, "list-directed I/O syntax error");
  expect_statement_exit("1 3.0E9 3\n", "iii", branch_end, 64, "input conversion error");
}

// A buffer kept from an earlier statement would be used again, so each case
// runs in a fresh process (the test binary run again), where none is kept.
TEST_F(FreeFormat, NoMemoryForTheQuoteBuffer) {
#ifdef QOR_UNDER_EMULATOR
  GTEST_SKIP() << "the test binary run again by execve needs the kernel to start it under qemu-user (binfmt_misc)";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  path = dir.file("values.raw");
  write_file(path, "1\n2\n");
  EXPECT_EXIT(
      {
        open_unit(unit_number, path);
        for__fail_vm_after(0, 1);
        Items failing("i");
        Outcome outcome = read_statement(failing, branch_err);
        Items next("i");
        read_statement(next, branch_err);  // the failed statement consumed its record
        std::fprintf(stderr, "%d %s %s", outcome.status, failing.values()[0].c_str(), next.values()[0].c_str());
        std::exit(0);
      },
      ExitedWithCode(0), StrEq("41 = 2"));
  if (!death_tests_compare_bytes()) GTEST_SKIP() << "the end of the process is checked on real programs here";
  EXPECT_EXIT(
      {
        open_unit(unit_number, path);
        for__fail_vm_after(0, 1);
        Items items("i");
        read_statement(items, branch_none);
      },
      ExitedWithCode(41), StrEq("forrtl: severe (41): insufficient virtual memory\r\r\n"));
}

}  // namespace
