// The diagnostics' formatter: numbers with widths and precisions, and every
// format it accepts kept inside the area it is given.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime_services/text_format.hpp"

namespace {

struct NumberCase {
  const char* format;
  unsigned long value;
  const char* expected;
};

TEST(TextFormat, PrecisionGivesLeadingZerosBeyondTheDigitsOfAnyValue) {
  const NumberCase cases[] = {
      {"%.5lu", 42, "00042"},
      {"%8.5lu", 42, "   00042"},
      {"%-8.5lu|", 42, "00042   |"},
      {"%.25lu", 7, "0000000000000000000000007"},
      {"%.30lx", 0xABCDEFul, "000000000000000000000000abcdef"},
      {"%.2lu", 12345, "12345"},
      {"%06lu", 42, "000042"},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.format);
    char out[128];
    std::size_t length = for__format_text_args(out, sizeof out, c.format, c.value);
    EXPECT_EQ(std::string(out, length), c.expected);
  }
}

TEST(TextFormat, LargestValuesWithLargePrecisionsStayInTheirArea) {
  // The widest numbers there are: 20 decimal digits, 16 hexadecimal ones
  // (where long has 64 bits), with a sign in front of the signed one.
  const unsigned long largest = ~0ul;
  const std::string decimal = std::to_string(largest);
  char out[256];
  std::size_t length = for__format_text_args(out, sizeof out, "%.40lu", largest);
  EXPECT_EQ(std::string(out, length), std::string(40 - decimal.size(), '0') + decimal);
  length = for__format_text_args(out, sizeof out, "%.40ld", -1l);
  EXPECT_EQ(std::string(out, length), "-" + std::string(39, '0') + "1");
  length = for__format_text_args(out, sizeof out, "%-44.40lX|", largest);
  std::string hex(sizeof(long) * 2, 'F');
  EXPECT_EQ(std::string(out, length), std::string(40 - hex.size(), '0') + hex + "    |");

  // A result longer than the area is cut, and the area ends in a NUL.
  char small[12];
  std::memset(small, 'x', sizeof small);
  length = for__format_text_args(small, 8, "%.1000000lu", largest);
  EXPECT_EQ(length, 7u);
  EXPECT_EQ(std::string(small, 8), std::string("0000000") + '\0');
  EXPECT_EQ(std::string(small + 8, 4), "xxxx");
}

}  // namespace
