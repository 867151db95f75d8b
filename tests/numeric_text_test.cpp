// Value text conversions: integers, logical values, 4-byte and 8-byte reals.
// The reals are also compared with the C library's correctly rounded parsing
// on generated texts over the whole range.
#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "numeric_text/digit_words.hpp"
#include "numeric_text/numeric_text.hpp"
#include "numeric_text/wide_multiply.hpp"

namespace {

// The conversions take a signed 32-bit length, so the size is narrowed here once. A case held as a
// plain character pointer becomes a string first, so its length stops at the terminator.
std::int32_t length_of(const std::string& text) { return static_cast<std::int32_t>(text.size()); }

// ---------------------------------------------------------------- integers

struct IntegerCase {
  // Serves both signed widths: the expected value is 64 bits wide, and a 32-bit result is widened
  // when it is compared with it.
  const char* text;
  int status;
  std::int64_t value;
};

// Blanks are skipped wherever they stand, so "4 2 " is 42 and not 402 as it would be in a real. A
// lone sign and a blank text are 0 with an ok status. A tab is no blank, and digits followed by a
// sign are refused, although the real conversions take "15-1" as 1.5.
TEST(IntegerText, ThirtyTwoBit) {
  const IntegerCase cases[] = {
      {"+007", cvt_ok, 7},
      {"-0", cvt_ok, 0},
      {"+", cvt_ok, 0},
      {"-", cvt_ok, 0},
      {"", cvt_ok, 0},
      {"   ", cvt_ok, 0},
      {" 42", cvt_ok, 42},
      {"4 2 ", cvt_ok, 42},
      {"- 5", cvt_ok, -5},
      {"0000000000000000000000000000012", cvt_ok, 12},
      {"2147483647", cvt_ok, 2147483647},
      {"-2147483648", cvt_ok, -2147483647 - 1},
      {"2147483648", cvt_out_of_range, 0},
      {"-2147483649", cvt_out_of_range, 0},
      {"9223372036854775807", cvt_out_of_range, 0},
      {"99999999999999999999", cvt_out_of_range, 0},
      {"1-2", cvt_bad_character, 0},
      {"12a", cvt_bad_character, 0},
      {"--1", cvt_bad_character, 0},
      {"+-1", cvt_bad_character, 0},
      {"15-1", cvt_bad_character, 0},
      {"1.5", cvt_bad_character, 0},
      {"1E3", cvt_bad_character, 0},
      {"\t1", cvt_bad_character, 0},
      {"  \t1", cvt_bad_character, 0},
      {"1\t", cvt_bad_character, 0},
  };
  for (const IntegerCase& c : cases) {
    // The starting value matches no expected one, so a conversion that returned a failure without
    // storing its 0 would be caught.
    std::int32_t value = 12345;
    EXPECT_EQ(cvt_text_to_integer(c.text, length_of(c.text), &value), c.status) << "'" << c.text << "'";
    EXPECT_EQ(value, c.value) << "'" << c.text << "'";
  }
}

TEST(IntegerText, SixtyFourBit) {
  // Besides both limits and their neighbours, the table holds numbers that look harmless once
  // wrapped: 18446744073709551615 is 2^64 - 1 and would become -1, and -18446744073709551616 would
  // become 0. The low 32 bits of -4294967296 are all zero, so a path that kept just those would
  // give 0.
  const IntegerCase cases[] = {
      {"-9223372036854775808", cvt_ok, std::numeric_limits<std::int64_t>::min()},
      {"9223372036854775807", cvt_ok, std::numeric_limits<std::int64_t>::max()},
      {"+9223372036854775808", cvt_out_of_range, 0},
      {"9223372036854775808", cvt_out_of_range, 0},
      {"-9223372036854775809", cvt_out_of_range, 0},
      {"18446744073709551615", cvt_out_of_range, 0},
      {"-18446744073709551616", cvt_out_of_range, 0},
      {"-4294967296", cvt_ok, -4294967296LL},
      {"1x", cvt_bad_character, 0},
  };
  for (const IntegerCase& c : cases) {
    std::int64_t value = 12345;
    EXPECT_EQ(cvt_text_to_integer64(c.text, length_of(c.text), &value), c.status) << "'" << c.text << "'";
    EXPECT_EQ(value, c.value) << "'" << c.text << "'";
  }
}

TEST(IntegerText, UnsignedWithRadix) {
  struct Case {
    const char* text;
    int radix;
    int status;
    std::uint64_t value;
  };
  // The two overflows by one digit differ in where they happen. For ...616 the prefix times ten is
  // ...610, which still fits, and adding 6 goes over; for ...620 the multiplication by ten goes
  // over already. Leading zeros do not count towards the limit. Letters of either case are digits
  // from 10 up, so "zz" in radix 36 is 35 * 36 + 35 = 1295. Radix 1 and 37 are refused with the
  // status of a bad character.
  const Case cases[] = {
      {"18446744073709551615", 10, cvt_ok, 18446744073709551615u},
      {"18446744073709551616", 10, cvt_out_of_range, 0},
      {"18446744073709551620", 10, cvt_out_of_range, 0},
      {"184467440737095516150", 10, cvt_out_of_range, 0},
      {"00000000000000000000000018446744073709551615", 10, cvt_ok, 18446744073709551615u},
      {"+1", 10, cvt_bad_character, 0},
      {"-1", 10, cvt_bad_character, 0},
      {"1 0", 10, cvt_ok, 10},
      {"", 10, cvt_ok, 0},
      {"ff", 16, cvt_ok, 255},
      {"FF", 16, cvt_ok, 255},
      {"fg", 16, cvt_bad_character, 0},
      {"ffffffffffffffff", 16, cvt_ok, 18446744073709551615u},
      {"10000000000000000", 16, cvt_out_of_range, 0},
      {"101", 2, cvt_ok, 5},
      {"2", 2, cvt_bad_character, 0},
      {"zz", 36, cvt_ok, 1295},
      {"a", 10, cvt_bad_character, 0},
      {"1", 1, cvt_bad_character, 0},
      {"1", 37, cvt_bad_character, 0},
  };
  for (const Case& c : cases) {
    std::uint64_t value = 12345;
    EXPECT_EQ(cvt_text_to_unsigned64(c.text, length_of(c.text), c.radix, &value), c.status)
        << "'" << c.text << "' radix " << c.radix;
    EXPECT_EQ(value, c.value) << "'" << c.text << "' radix " << c.radix;
  }
}

// A negative length has a status of its own in the integer and logical conversions, while the real
// conversions report it as invalid text. The result is set to 0 all the same, which the starting
// value of 1 makes visible.
TEST(IntegerText, NegativeLength) {
  std::int32_t value32 = 1;
  std::int64_t value64 = 1;
  std::uint64_t unsigned64 = 1;
  EXPECT_EQ(cvt_text_to_integer("1", -1, &value32), cvt_negative_length);
  EXPECT_EQ(value32, 0);
  EXPECT_EQ(cvt_text_to_integer64("1", -1, &value64), cvt_negative_length);
  EXPECT_EQ(value64, 0);
  EXPECT_EQ(cvt_text_to_unsigned64("1", -1, 10, &unsigned64), cvt_negative_length);
  EXPECT_EQ(unsigned64, 0u);
}

TEST(IntegerText, ReadsOnlyTheGivenLength) {
  std::int32_t value = 0;
  // The "x" just past the length would be a bad character if it were looked at, so the ok status
  // shows that reading stopped at three.
  EXPECT_EQ(cvt_text_to_integer("123x", 3, &value), cvt_ok);
  EXPECT_EQ(value, 123);
}

TEST(IntegerText, AgreesWithPrintedValues) {
  // The seed is fixed, so a failure comes back with the same texts on the next run.
  std::mt19937_64 rng(20261218);
  for (int i = 0; i < 20000; ++i) {
    // Shifting by 0 to 63 spreads the values over all lengths; without it nearly all of them would
    // have 18 or more digits, and few would fit in 32 bits.
    const int bits = static_cast<int>(rng() % 64);
    const std::int64_t value = static_cast<std::int64_t>(rng() >> bits) * ((rng() & 1) != 0 ? -1 : 1);
    const std::string text = std::to_string(value);
    std::int64_t wide = 0;
    ASSERT_EQ(cvt_text_to_integer64(text.data(), length_of(text), &wide), cvt_ok) << text;
    ASSERT_EQ(wide, value) << text;
    std::int32_t narrow = 1;
    // One text checks both widths: this flag picks the status and also the value, which must be 0
    // when the number does not fit.
    const bool fits = value >= INT32_MIN && value <= INT32_MAX;
    ASSERT_EQ(cvt_text_to_integer(text.data(), length_of(text), &narrow), fits ? cvt_ok : cvt_out_of_range)
        << text;
    ASSERT_EQ(narrow, fits ? value : 0) << text;
  }
}

// ---------------------------------------------------------------- logical values

TEST(LogicalText, Values) {
  struct Case {
    const char* text;
    int status;
    std::int32_t value;
  };
  // True is -1, all bits set, and not 1. One period may stand before the letter, but a second one,
  // or a period with nothing after it, is invalid, while a blank text counts as false. A leading
  // tab is not skipped.
  const Case cases[] = {
      {"T", cvt_ok, -1},     {"t", cvt_ok, -1},        {".T", cvt_ok, -1},      {".T.", cvt_ok, -1},
      {"TRUE", cvt_ok, -1},  {"  t", cvt_ok, -1},      {"F", cvt_ok, 0},        {".f", cvt_ok, 0},
      {".false.", cvt_ok, 0}, {"", cvt_ok, 0},         {"   ", cvt_ok, 0},      {".", cvt_invalid, 0},
      {"X", cvt_invalid, 0}, {".x", cvt_invalid, 0},   {"..T", cvt_invalid, 0}, {"E5", cvt_invalid, 0},
      {"1", cvt_invalid, 0}, {"\tT", cvt_invalid, 0},
  };
  for (const Case& c : cases) {
    std::int32_t value = 12345;
    EXPECT_EQ(cvt_text_to_boolean(c.text, length_of(c.text), &value), c.status) << "'" << c.text << "'";
    EXPECT_EQ(value, c.value) << "'" << c.text << "'";
  }
  std::int32_t value = 1;
  EXPECT_EQ(cvt_text_to_boolean("T", -1, &value), cvt_negative_length);
  EXPECT_EQ(value, 0);
}

// ---------------------------------------------------------------- reals: fixed cases

const float kSingleInfinity = std::numeric_limits<float>::infinity();
const double kDoubleInfinity = std::numeric_limits<double>::infinity();

// The text is a string and not a pointer because some cases are put together from long runs of
// zeros or digits.
struct SingleCase {
  std::string text;
  int status;
  float value;
};

struct DoubleCase {
  std::string text;
  int status;
  double value;
};

// Results are compared by their bits, since -0 and +0 are equal as numbers and a lost sign would
// pass unseen. The status is checked separately because an overflow stores an infinity and still
// reports invalid.
void expect_single(const SingleCase& c) {
  float value = 12345.0f;
  EXPECT_EQ(cvt_text_to_ieee_s(c.text.data(), length_of(c.text), &value), c.status) << "'" << c.text << "'";
  EXPECT_EQ(std::bit_cast<std::uint32_t>(value), std::bit_cast<std::uint32_t>(c.value))
      << "'" << c.text << "' gave " << std::hexfloat << value << ", expected " << c.value;
}

void expect_double(const DoubleCase& c) {
  double value = 12345.0;
  EXPECT_EQ(cvt_text_to_ieee_t(c.text.data(), length_of(c.text), &value), c.status) << "'" << c.text << "'";
  EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(c.value))
      << "'" << c.text << "' gave " << std::hexfloat << value << ", expected " << c.value;
}

TEST(SingleRealText, Forms) {
  // The exponent letter may be left out when a sign stands in its place: "15-1" is 15 * 10^-1. An
  // exponent without digits counts as 0. In "1.5E3 " the final blank is an exponent digit, which
  // makes it 1.5E30. Among the ties, 16777217 lies between 2^24 and 2^24 + 2 and goes down, while
  // 16777219 goes up to 2^24 + 4.
  const SingleCase cases[] = {
      {"1.5", cvt_ok, 0x1.8p+0f},
      {"15-1", cvt_ok, 0x1.8p+0f},
      {"1.5E+3", cvt_ok, 1500.0f},
      {"1.5e3", cvt_ok, 1500.0f},
      {"1.5D3", cvt_ok, 1500.0f},
      {"1.5d3", cvt_ok, 1500.0f},
      {"1.5Q3", cvt_ok, 1500.0f},
      {"1.5q3", cvt_ok, 1500.0f},
      {"1.5+3", cvt_ok, 1500.0f},
      {"15E-1", cvt_ok, 0x1.8p+0f},
      {"1.5E", cvt_ok, 0x1.8p+0f},
      {"1.5E-", cvt_ok, 0x1.8p+0f},
      {"1.5-", cvt_ok, 0x1.8p+0f},
      {"1.5E+0003", cvt_ok, 1500.0f},
      {"5.", cvt_ok, 5.0f},
      {".5", cvt_ok, 0.5f},
      {"+.5", cvt_ok, 0.5f},
      {"-9.433050E+03", cvt_ok, -0x1.26c866p+13f},
      {"0000.000150", cvt_ok, 0x1.3a92a4p-13f},
      {"6.715302E+03", cvt_ok, 0x1.a3b4d4p+12f},
      {"123.456", cvt_ok, 0x1.edd2f2p+6f},
      // Blanks after the first character read are zeros, in the exponent too.
      {"1 5", cvt_ok, 105.0f},
      {"1 ", cvt_ok, 10.0f},
      {"- 1", cvt_ok, -1.0f},
      {"1.5E 3", cvt_ok, 1500.0f},
      {"1.5E3 ", cvt_ok, 0x1.2eec2ep+100f},
      {"  \t\n\v\f\r1.5", cvt_ok, 0x1.8p+0f},
      // Ties go to the even neighbour.
      {"16777217", cvt_ok, 0x1p+24f},
      {"16777219", cvt_ok, 0x1.000004p+24f},
      {"1.000000059604644775390625", cvt_ok, 1.0f},
      {"1.000000178813934326171875", cvt_ok, 0x1.000004p+0f},
      {"0.000000059604644775390625E7", cvt_ok, 0x1.312dp-1f},
  };
  for (const SingleCase& c : cases) expect_single(c);
}

TEST(SingleRealText, Zeros) {
  // The minus sign survives only if the mantissa has at least one digit: "-.0" is -0, but "-",
  // "-." and "-E5" are +0. In "- " the blank after the sign is such a digit, whereas a lone " " is
  // a skipped leading blank. "--1" fits the form with a bare exponent sign: a sign, no digits and
  // the exponent -1, hence +0. A zero mantissa with a huge exponent does not overflow.
  const SingleCase cases[] = {
      {"0", cvt_ok, 0.0f},    {"-0", cvt_ok, -0.0f},    {"-", cvt_ok, 0.0f},     {"+", cvt_ok, 0.0f},
      {".", cvt_ok, 0.0f},    {"-.", cvt_ok, 0.0f},     {"-.0", cvt_ok, -0.0f},  {"-0.", cvt_ok, -0.0f},
      {"-E5", cvt_ok, 0.0f},  {"E5", cvt_ok, 0.0f},     {"-0E5", cvt_ok, -0.0f}, {" ", cvt_ok, 0.0f},
      {"- ", cvt_ok, -0.0f},  {"--1", cvt_ok, 0.0f},  {"0E99999", cvt_ok, 0.0f}, {"-000.000E-99999", cvt_ok, -0.0f},
  };
  for (const SingleCase& c : cases) expect_single(c);
  float value = 1.0f;
  EXPECT_EQ(cvt_text_to_ieee_s("-0", 2, &value), cvt_ok);
  EXPECT_TRUE(std::signbit(value));
  EXPECT_EQ(cvt_text_to_ieee_s("-", 1, &value), cvt_ok);
  EXPECT_FALSE(std::signbit(value));
}

TEST(SingleRealText, InvalidTextGivesPositiveZero) {
  // What makes a text invalid is mostly a second point, sign or letter where one was read already,
  // or a character outside the number forms. The sign is dropped with the rest, so "-1x" gives +0.
  const char* const texts[] = {"1E+-5", "1.5+3+4", "1.5.3", "1x", "-1x", "1E5E", "1E5+", "1E+5-",
                               "1\t", "1,", "1/", "x1", "1E +5", "1F3", "1EE3", "0x1", "+-+1"};
  for (const char* text : texts) {
    float value = 12345.0f;
    EXPECT_EQ(cvt_text_to_ieee_s(text, length_of(text), &value), cvt_invalid) << "'" << text << "'";
    EXPECT_EQ(std::bit_cast<std::uint32_t>(value), 0u) << "'" << text << "'";
    // The inner conversion tells invalid text from overflow; the outer one has a single status for
    // both and leaves it to the stored value, zero or infinity, to show which it was.
    EXPECT_EQ(cvtas_a_to_s(text, length_of(text), &value), RealCondition::invalid_text) << "'" << text << "'";
  }
  // The real conversions have no separate status for a negative length.
  float value = 1.0f;
  EXPECT_EQ(cvt_text_to_ieee_s("1", -1, &value), cvt_invalid);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(value), 0u);
}

TEST(SingleRealText, Range) {
  const std::string sixty_zeros(60, '0');
  const std::string forty_five_digits = "123456789012345678901234567890123456789012345";
  // Overflow reports invalid and stores a signed infinity; a result too small becomes a signed
  // zero with an ok status. The range is judged on the whole number and not on the exponent as
  // written, so 0.01E40 and 1000E35 are both 1E38. With sixty zeros after the point, 9E14 makes
  // 9E-47, which rounds to zero, and 9E15 makes 9E-46, which is above 2^-150 and rounds up to the
  // smallest real.
  const SingleCase cases[] = {
      {"3.4028234E38", cvt_ok, 0x1.fffffep+127f},
      {"-3.4028234E38", cvt_ok, -0x1.fffffep+127f},
      {"3.5E38", cvt_invalid, kSingleInfinity},
      {"-3.5E38", cvt_invalid, -kSingleInfinity},
      {"1E39", cvt_invalid, kSingleInfinity},
      {"1E38", cvt_ok, 0x1.2ced32p+126f},
      {"0.01E40", cvt_ok, 0x1.2ced32p+126f},
      {"1000E35", cvt_ok, 0x1.2ced32p+126f},
      {"1E99999", cvt_invalid, kSingleInfinity},
      {"-1E99999", cvt_invalid, -kSingleInfinity},
      {"1E09999", cvt_invalid, kSingleInfinity},
      {"1E-45", cvt_ok, 0x1p-149f},
      {"-1E-45", cvt_ok, -0x1p-149f},
      {"1E-46", cvt_ok, 0.0f},
      {"-1E-50", cvt_ok, -0.0f},
      {"1E-99999", cvt_ok, 0.0f},
      {"-1E-99999", cvt_ok, -0.0f},
      {"1.17549435E-38", cvt_ok, 0x1p-126f},
      {"1.1754942E-38", cvt_ok, 0x1.fffffcp-127f},
      {"0." + sixty_zeros + "1", cvt_ok, 0.0f},
      {"-0." + sixty_zeros + "9E14", cvt_ok, -0.0f},
      {"-0." + sixty_zeros + "9E15", cvt_ok, -0x1p-149f},
      {forty_five_digits + "E-3", cvt_invalid, kSingleInfinity},
      {forty_five_digits + "E-10", cvt_ok, 0x1.30583p+113f},
      // The rounding thresholds: 2^128 - 2^103 (halfway from the largest
      // finite real to 2^128) and 2^-150; 27 digits come within 1e-27 of them.
      {"3.40282356779733661637539395E38", cvt_ok, 0x1.fffffep+127f},
      {"3.40282356779733661637539396E38", cvt_invalid, kSingleInfinity},
      {"340282356779733661637539395458142568448", cvt_ok, 0x1.fffffep+127f},
      {"7.00649232162408535461864791E-46", cvt_ok, 0.0f},
      {"7.00649232162408535461864792E-46", cvt_ok, 0x1p-149f},
      {"-7.00649232162408535461864792E-46", cvt_ok, -0x1p-149f},
      // 3 * 2^-150, the tie between the two smallest subnormals.
      {"2.10194769648722560638559437E-45", cvt_ok, 0x1p-149f},
      {"2.10194769648722560638559438E-45", cvt_ok, 0x1p-148f},
  };
  for (const SingleCase& c : cases) expect_single(c);
}

TEST(SingleRealText, DigitsBeyondTheTwentySeventhCountAsZeros) {
  // 1 + 2^-24 is the tie between 1 and its successor; a 1 in the thirtieth
  // digit would lift the value above it.
  expect_single({"1.00000005960464477539062500001", cvt_ok, 1.0f});
  // Here the final 1 is the 27th digit, so it still counts and lifts the value off the tie.
  expect_single({"1.00000005960464477539062501", cvt_ok, 0x1.000002p+0f});
  expect_single({"123456789012345678901234567899", cvt_ok, 0x1.8ee91p+96f});
  // The two outputs start out different, so that the comparison could not succeed on values that
  // were never stored. The texts differ in their last three digits alone, 899 against 000.
  float a = 0.0f;
  float b = 1.0f;
  ASSERT_EQ(cvt_text_to_ieee_s("123456789012345678901234567899", 30, &a), cvt_ok);
  ASSERT_EQ(cvt_text_to_ieee_s("123456789012345678901234567000", 30, &b), cvt_ok);
  EXPECT_EQ(a, b);
}

TEST(RealText, BlanksAmongManyDigitsAreZeros) {
  // Blanks and the point in each part of a long mantissa: the first 19
  // digits, the 20th to 27th, and beyond.
  const char* const pairs[][2] = {
      {"1 2345678901234567890123 45", "102345678901234567890123045"},
      {"123456789012345678 .9 1", "1234567890123456780.901"},
      {"1234567890123456789 .1", "12345678901234567890.1"},
      {"12345678901234567890123456 7 8E-20", "123456789012345678901234560708E-20"},
      {"0.0 0 12345678901234567 8 9 1E5", "0.000012345678901234567080901E5"},
  };
  // Each pair is converted to both widths because an 8-byte real keeps more of the digits, so a
  // blank handled wrongly deep in the mantissa shows there after the 4-byte result has rounded it
  // away.
  for (const auto& pair : pairs) {
    float with_blanks = 1.0f;
    float with_zeros = 2.0f;
    ASSERT_EQ(cvt_text_to_ieee_s(pair[0], length_of(pair[0]), &with_blanks), cvt_ok) << pair[0];
    ASSERT_EQ(cvt_text_to_ieee_s(pair[1], length_of(pair[1]), &with_zeros), cvt_ok) << pair[1];
    EXPECT_EQ(with_blanks, with_zeros) << pair[0];
    double wide_with_blanks = 1.0;
    double wide_with_zeros = 2.0;
    ASSERT_EQ(cvt_text_to_ieee_t(pair[0], length_of(pair[0]), &wide_with_blanks), cvt_ok) << pair[0];
    ASSERT_EQ(cvt_text_to_ieee_t(pair[1], length_of(pair[1]), &wide_with_zeros), cvt_ok) << pair[1];
    EXPECT_EQ(wide_with_blanks, wide_with_zeros) << pair[0];
  }
}

TEST(SingleRealText, KernelConditionsAndLength) {
  float value = 0.0f;
  EXPECT_EQ(cvtas_a_to_s("1E39", 4, &value), RealCondition::overflow);
  EXPECT_EQ(value, kSingleInfinity);
  // A number that shrinks to zero raises no condition; only overflow and invalid text do in these
  // tests.
  EXPECT_EQ(cvtas_a_to_s("1E-99", 5, &value), RealCondition::none);
  EXPECT_EQ(cvtas_a_to_s("2.5", 3, &value), RealCondition::none);
  EXPECT_EQ(value, 2.5f);
  EXPECT_EQ(cvtas_a_to_s("", 0, &value), RealCondition::none);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(value), 0u);
  // An empty text is +0 without the text being read at all.
  value = 1.0f;
  EXPECT_EQ(cvt_text_to_ieee_s(nullptr, 0, &value), cvt_ok);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(value), 0u);
  // No terminator is needed, and what follows the text is not read.
  const char buffer[] = {'1', '.', '5', 'E', '3'};
  EXPECT_EQ(cvt_text_to_ieee_s(buffer, 3, &value), cvt_ok);
  EXPECT_EQ(value, 1.5f);
  EXPECT_EQ(cvt_text_to_ieee_s(buffer, 5, &value), cvt_ok);
  EXPECT_EQ(value, 1500.0f);
}

TEST(DoubleRealText, Cases) {
  // 1.7976931348623158E308 is above the largest finite real but below the halfway point to 2^1024,
  // so it rounds back down, while ...159E308 is past it. 1E39 and 1E-50, out of reach for 4 bytes,
  // are ordinary here. 9007199254740993 is 2^53 + 1, a tie that falls to 2^53; 9007199254740995
  // rises to 2^53 + 4. The last text has 86 digits, and those past the 27th still count for the
  // magnitude.
  const DoubleCase cases[] = {
      {"1.5", cvt_ok, 0x1.8p+0},
      {"15-1", cvt_ok, 0x1.8p+0},
      {"1.5D3", cvt_ok, 1500.0},
      {"-0", cvt_ok, -0.0},
      {"-", cvt_ok, 0.0},
      {"1E+-5", cvt_invalid, 0.0},
      {"0.1", cvt_ok, 0x1.999999999999ap-4},
      {"12.7", cvt_ok, 0x1.9666666666666p+3},
      {"3.0E9", cvt_ok, 3.0e9},
      {"1.7976931348623157E308", cvt_ok, 0x1.fffffffffffffp+1023},
      {"1.7976931348623158E308", cvt_ok, 0x1.fffffffffffffp+1023},
      {"1.7976931348623159E308", cvt_invalid, kDoubleInfinity},
      {"-1.7976931348623159E308", cvt_invalid, -kDoubleInfinity},
      {"1E308", cvt_ok, 1e308},
      {"1E309", cvt_invalid, kDoubleInfinity},
      {"1E39", cvt_ok, 1e39},
      {"1E-50", cvt_ok, 1e-50},
      {"4.9406564584124654E-324", cvt_ok, 0x1p-1074},
      {"2.47032822920623272088284396E-324", cvt_ok, 0.0},
      {"2.47032822920623272088284397E-324", cvt_ok, 0x1p-1074},
      {"-2.47032822920623272088284397E-324", cvt_ok, -0x1p-1074},
      {"1E-324", cvt_ok, 0.0},
      {"-1E-325", cvt_ok, -0.0},
      {"1E-99999", cvt_ok, 0.0},
      {"1E99999", cvt_invalid, kDoubleInfinity},
      {"2.2250738585072011E-308", cvt_ok, 0x0.fffffffffffffp-1022},
      {"2.2250738585072012E-308", cvt_ok, 0x1p-1022},
      {"9007199254740993", cvt_ok, 0x1p+53},
      {"9007199254740995", cvt_ok, 0x1.0000000000002p+53},
      {"1.00000000000000011102230246251565404236316680908203125", cvt_ok, 1.0},
      {"1.00000000000000011102230247", cvt_ok, 0x1.0000000000001p+0},
      {"17976931348623158079372897140530341507993413271003782693617377898044496829276475094664", cvt_ok,
       0x1.281e8c275cbdap+283},
  };
  for (const DoubleCase& c : cases) expect_double(c);
  double value = 1.0;
  EXPECT_EQ(cvt_text_to_ieee_t(nullptr, 0, &value), cvt_ok);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(value), 0u);
  EXPECT_EQ(cvtas_a_to_t("1E309", 5, &value), RealCondition::overflow);
  EXPECT_EQ(cvtas_a_to_t("1.2.", 4, &value), RealCondition::invalid_text);
}

// ---------------------------------------------------------------- reals: against the C library

bool long_tests_requested() {
  // Only the first character matters; an unset or empty variable means the short run. The setting
  // multiplies the random samples and enables the sweep.
  const char* value = std::getenv("QOR_LONG_TESTS");
  return value != nullptr && value[0] == '1';
}

// A decimal number: significant digits (the first nonzero) times 10^exponent.
struct Decimal {
  bool negative;
  std::string digits;
  // Applies to the digits read as a whole number: "15" with exponent -1 is 1.5.
  int exponent;
};

// Writes a decimal in one of the many forms the conversion accepts.
std::string varied_text(std::mt19937_64& rng, const Decimal& d) {
  // The forms change the spelling and never the value, so one reference text serves for all of
  // them. The choices come from the generator that also makes the numbers, which keeps a run
  // repeatable from its seed.
  std::string text;
  // White space before the number is skipped. It must stay in front of the sign and digits, since
  // a blank after those would be a zero digit.
  if (rng() % 64 == 0) text += rng() % 2 != 0 ? " " : "\t ";
  if (d.negative) text += '-';
  else if (rng() % 3 == 0) text += '+';
  const int n = static_cast<int>(d.digits.size());
  // Counts the digits written after the point, for which the exponent must make up. Digits "123"
  // with exponent 2, written as "1.23", give 2 here and so the exponent 4: 1.23E4 is 12300.
  int after_point = 0;
  switch (rng() % 4) {
    case 0:  // no point
      // Leading zeros must not use up any of the 27 digits that count, because the reference
      // counts from the first nonzero one.
      if (rng() % 8 == 0) text += "00";
      text += d.digits;
      break;
    case 1: {  // point among the digits or at either end
      // The range includes 0 and n, so the text may begin or end with its point.
      const int before = static_cast<int>(rng() % static_cast<std::uint64_t>(n + 1));
      text += d.digits.substr(0, static_cast<std::size_t>(before)) + "." + d.digits.substr(static_cast<std::size_t>(before));
      after_point = n - before;
      break;
    }
    case 2: {  // zeros after the point, then the digits
      const int zeros = static_cast<int>(rng() % 12);
      text += (rng() % 2 != 0 ? "0." : ".") + std::string(static_cast<std::size_t>(zeros), '0') + d.digits;
      after_point = zeros + n;
      break;
    }
    default:  // digits, point, trailing zeros
      // These zeros are left out of the count after the point because they add nothing to the
      // value.
      text += d.digits + "." + std::string(rng() % 4, '0');
      break;
  }
  const int exponent = d.exponent + after_point;
  // The exponent part can be dropped only when it is zero; otherwise the text would be a different
  // number.
  if (exponent == 0 && rng() % 2 == 0) return text;
  const char* const letters = "EeDdQq";
  // Without a letter the sign has to be written even for a positive exponent, since the exponent's
  // digits would otherwise run on from the mantissa.
  const bool bare_sign = rng() % 6 == 0;
  if (!bare_sign) text += letters[rng() % 6];
  if (exponent < 0) text += '-';
  else if (bare_sign || rng() % 2 == 0) text += '+';
  if (rng() % 4 == 0) text += '0';
  text += std::to_string(exponent < 0 ? -exponent : exponent);
  return text;
}

// The same number for the C library, with the digits from the 28th on as zeros.
std::string reference_text(const Decimal& d) {
  std::string digits = d.digits;
  // Index 27 is the 28th digit. The digits are zeroed and not removed, because each removed digit
  // would make the number ten times smaller under the same exponent.
  for (std::size_t i = 27; i < digits.size(); ++i) digits[i] = '0';
  return (d.negative ? "-" : "") + digits + "e" + std::to_string(d.exponent);
}

std::string random_digits(std::mt19937_64& rng, int count) {
  std::string digits(static_cast<std::size_t>(count), '0');
  // A nonzero first digit makes the count the number of significant digits, which the limit of 27
  // depends on. The count must be at least 1.
  digits[0] = static_cast<char>('1' + rng() % 9);
  for (int i = 1; i < count; ++i) digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + rng() % 10);
  return digits;
}

int random_digit_count(std::mt19937_64& rng) {
  // One in eight has 20 to 40 digits, on both sides of the 27th; one in eight has 1 to 3; the rest
  // have 1 to 19.
  switch (rng() % 8) {
    case 0: return 20 + static_cast<int>(rng() % 21);
    case 1: return 1 + static_cast<int>(rng() % 3);
    default: return 1 + static_cast<int>(rng() % 19);
  }
}

// Digits of a printed number ("d.ddde+x") cut to `keep` digits and nudged in
// the last one by -1, 0 or +1: texts on both sides of the printed value.
Decimal decimal_near(std::mt19937_64& rng, const char* printed) {
  Decimal d{false, "", 0};
  const char* p = printed;
  // The scan ends at the "e", so the text must be a finite number in exponent form; a printed
  // infinity or NaN has none.
  for (; *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') d.digits += *p;
  // The digits are now read as a whole number, so the exponent drops by the number of decimals:
  // "7.25e+01" becomes 725 with exponent 1 - 2 = -1, which is 72.5.
  const int decimals = static_cast<int>(d.digits.size()) - 1;
  d.exponent = std::atoi(p + 1) - decimals;
  // Keeps 6 to 35 digits, so the cut falls on either side of the 27th.
  const int keep = 6 + static_cast<int>(rng() % 30);
  if (keep < static_cast<int>(d.digits.size())) {
    // Each digit cut off raises the exponent by one to hold the magnitude.
    d.exponent += static_cast<int>(d.digits.size()) - keep;
    d.digits.resize(static_cast<std::size_t>(keep));
  }
  const int nudge = static_cast<int>(rng() % 3) - 1;
  if (nudge > 0) {
    // Adding one carries through the nines at the end: 1299 becomes 1300. If all digits were
    // nines, 999 has turned into 000 and gets a 1 in front.
    std::size_t i = d.digits.size();
    while (i > 0 && d.digits[i - 1] == '9') d.digits[--i] = '0';
    if (i == 0) d.digits.insert(d.digits.begin(), '1');
    else ++d.digits[i - 1];
  } else if (nudge < 0 && d.digits.size() > 1) {
    // Taking one away borrows through the zeros at the end: 1000 becomes 0999, and the leading
    // zero is removed further down.
    std::size_t i = d.digits.size();
    while (d.digits[i - 1] == '0') d.digits[--i] = '9';
    --d.digits[i - 1];
  }
  while (d.digits.size() > 1 && d.digits[0] == '0') d.digits.erase(0, 1);
  // A zero is replaced, since a Decimal begins with a nonzero digit.
  if (d.digits == "0") d.digits = "1";
  d.negative = rng() % 2 != 0;
  return d;
}

// A decimal digit string times a small factor.
void multiply_digits(std::string& digits, int factor) {
  // Long multiplication from the last digit: "25" times 5 gives 5 and carries 2, then 12 gives 2
  // and carries 1, which goes in front to make "125". Working on text keeps products exact that
  // are too long for 64 bits.
  int carry = 0;
  for (std::size_t i = digits.size(); i > 0; --i) {
    const int product = (digits[i - 1] - '0') * factor + carry;
    digits[i - 1] = static_cast<char>('0' + product % 10);
    carry = product / 10;
  }
  for (; carry != 0; carry /= 10) digits.insert(digits.begin(), static_cast<char>('0' + carry % 10));
}

// An exact tie between two neighbouring reals of `precision` bits:
// an odd (precision + 1)-bit number times a power of two, written exactly.
Decimal exact_tie(std::mt19937_64& rng, int precision) {
  // The top bit fixes the length at precision + 1 bits, and the last bit, just beyond the
  // significand, is set, which puts the number exactly halfway. For 24 bits the smallest is 2^24 +
  // 1 = 16777217.
  const std::uint64_t odd = ((std::uint64_t{1} << precision) | (rng() & ((std::uint64_t{1} << precision) - 1))) | 1;
  Decimal d{rng() % 2 != 0, std::to_string(odd), 0};
  if (rng() % 2 == 0) {
    // At most 125 - precision doublings keep the number below 2^126, inside the 4-byte range. It
    // can reach 38 digits; past 27 the tail counts as zeros, and the reference drops the same
    // tail, so such a text is near a tie and no longer on it.
    const int twos = static_cast<int>(rng() % static_cast<std::uint64_t>(126 - precision));
    for (int i = 0; i < twos; ++i) multiply_digits(d.digits, 2);
  } else {
    // odd * 2^-j = odd * 5^j * 10^-j, as long as the digits stay within 27.
    const int j = static_cast<int>(rng() % (precision == 24 ? 30 : 12));
    for (int i = 0; i < j; ++i) multiply_digits(d.digits, 5);
    d.exponent = -j;
  }
  return d;
}

// Produces the numbers for the comparison with the C library, mixing broad random ones with those
// where rounding is most likely to go wrong. All choices are drawn from its own generator, so a
// seed fixes the whole sequence.
struct Sampler {
  std::mt19937_64 rng;
  int precision;  // 24 or 53
  // Magnitudes count from the point in front of the first digit: magnitude m covers 10^(m-1) up to
  // but not including 10^m.
  int min_magnitude;
  int max_magnitude;

  Decimal next() {
    char printed[128];
    switch (rng() % 8) {
      case 0:
      case 1: {  // any digits, any magnitude, a little beyond the range
        const int n = random_digit_count(rng);
        // The draw runs from two below the minimum to two above the maximum, for instance -47 to
        // 41 for 4-byte reals, so some numbers vanish to zero and some overflow.
        const int span = max_magnitude - min_magnitude + 5;
        const int magnitude = min_magnitude - 2 + static_cast<int>(rng() % static_cast<unsigned>(span));
        return Decimal{rng() % 2 != 0, random_digits(rng, n), magnitude - n};
      }
      case 2: {  // data as written by a program: d.dddddd E+xx in a modest range
        const int n = 1 + static_cast<int>(rng() % 9);
        // Magnitudes -6 to 6, so the values lie from 1E-7 to just under 1E6.
        return Decimal{rng() % 2 != 0, random_digits(rng, n), static_cast<int>(rng() % 13) - 6 - n};
      }
      case 3:
      case 4: {  // near a point halfway between two reals
        if (precision == 24) {
          // Neighbouring bit patterns of positive reals are neighbouring values. The remainder
          // stops one short of the largest finite pattern, so bits + 1 is never infinity. The
          // halfway point needs 25 bits and is exact in a double.
          const std::uint32_t bits = static_cast<std::uint32_t>(rng() % 0x7F7FFFFFu);
          const double low = std::bit_cast<float>(bits);
          const double high = std::bit_cast<float>(bits + 1);
          std::snprintf(printed, sizeof printed, "%.40e", (low + high) / 2);
        } else {
          // The halfway point needs a 54-bit significand: long double where
          // it has one, else the lower neighbour itself.
          const std::uint64_t bits = rng() % 0x7FEFFFFFFFFFFFFFu;
          // Widened before the addition, since the sum of two large doubles could overflow as a
          // double.
          const long double low = std::bit_cast<double>(bits);
          const long double high = std::bit_cast<double>(bits + 1);
          std::snprintf(printed, sizeof printed, "%.40Le", LDBL_MANT_DIG >= 54 ? (low + high) / 2 : low);
        }
        return decimal_near(rng, printed);
      }
      case 5: {  // near the thresholds of overflow, of zero, of the subnormals
        const int which = static_cast<int>(rng() % 4);
        if (precision == 24) {
          // In order: halfway from the largest finite real to 2^128, half the smallest subnormal,
          // the smallest normal real, and 2^-126 - 2^-150, halfway between the largest subnormal
          // and the smallest normal.
          const double points[] = {0x1.ffffffp+127, 0x1p-150, 0x1p-126, 0x1.fffffep-127};
          std::snprintf(printed, sizeof printed, "%.40e", points[which]);
        } else {
          // The first two points have no exact double and need the wider type. The last is the
          // largest subnormal itself, 2^-1022 - 2^-1074, and not a halfway point as in the 4-byte
          // list.
          const long double points[] = {0x1.fffffffffffff8p+1023L, 0x1p-1075L, 0x1p-1022L, 0x1.ffffffffffffep-1023L};
          std::snprintf(printed, sizeof printed, "%.40Le", points[which]);
        }
        return decimal_near(rng, printed);
      }
      case 6: {  // subnormals, printed to a random number of digits
        char format[16];
        // Builds a format such as "%.7e", where the doubled percent sign yields the single one.
        // With 0 to 29 decimals the texts range from crude to longer than 27 digits.
        std::snprintf(format, sizeof format, "%%.%de", static_cast<int>(rng() % 30));
        if (precision == 24) {
          // Patterns below 0x800000 have a zero exponent field, which is what marks a subnormal.
          std::snprintf(printed, sizeof printed, format,
                        static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(rng() % 0x800000u))));
        } else {
          std::snprintf(printed, sizeof printed, format, std::bit_cast<double>(rng() % 0x10000000000000u));
        }
        Decimal d = decimal_near(rng, printed);
        return d;
      }
      default:
        return exact_tie(rng, precision);
    }
  }
};

// Ties each real type to its C library parser, its bit pattern and the conversion under test, so
// the comparison loop is written once.
template <class Real>
struct Reference;

template <>
struct Reference<float> {
  // Parses straight to 4 bytes. Going through an 8-byte real would round twice and could land on
  // the wrong side of a tie.
  static float parse(const char* text) { return std::strtof(text, nullptr); }
  // Widened to 64 bits so that both types return the same kind of pattern.
  static std::uint64_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }
  static int convert(const char* text, std::int32_t length, float* value) {
    return cvt_text_to_ieee_s(text, length, value);
  }
};

template <>
struct Reference<double> {
  static double parse(const char* text) { return std::strtod(text, nullptr); }
  static std::uint64_t bits(double value) { return std::bit_cast<std::uint64_t>(value); }
  static int convert(const char* text, std::int32_t length, double* value) {
    return cvt_text_to_ieee_t(text, length, value);
  }
};

template <class Real>
void compare_with_c_library(Sampler sampler, long samples) {
  using R = Reference<Real>;
  // The loop gives up after 20 mismatches, so a broken conversion does not flood the output.
  int failures = 0;
  for (long i = 0; i < samples && failures < 20; ++i) {
    const Decimal d = sampler.next();
    // A number left out here still uses up one of the samples.
    if (d.digits.empty() || d.digits.size() > 60) continue;
    const std::string text = varied_text(sampler.rng, d);
    const std::string reference = reference_text(d);
    const Real expected = R::parse(reference.c_str());
    // Overflow is the only failure expected, as the generated texts are all well formed; a result
    // that sinks to zero is ok.
    const int expected_status = std::isinf(expected) ? cvt_invalid : cvt_ok;
    Real value = 0;
    const int status = R::convert(text.data(), length_of(text), &value);
    // Comparing bits also catches a zero with the wrong sign.
    if (status != expected_status || R::bits(value) != R::bits(expected)) {
      ++failures;
      ADD_FAILURE() << "'" << text << "' gave " << std::hexfloat << value << " status " << status
                    << "; the C library gives " << expected << " for " << reference;
    }
  }
}

// The long run turns 150000 samples into 6 million.
long sample_count(long normal) { return long_tests_requested() ? normal * 40 : normal; }

TEST(SingleRealText, AgreesWithTheCLibrary) {
  // The limits enclose the 4-byte range, from about 1.4E-45 to 3.4E38.
  compare_with_c_library<float>(Sampler{std::mt19937_64(1), 24, -45, 39}, sample_count(150000));
}

TEST(DoubleRealText, AgreesWithTheCLibrary) {
  // The same for 8-byte reals, from about 4.9E-324 to 1.8E308.
  compare_with_c_library<double>(Sampler{std::mt19937_64(2), 53, -323, 309}, sample_count(150000));
}

// Every 4-byte real, stepping through the bit patterns, written with nine
// digits (enough to come back to it) and halfway to its successor.
TEST(SingleRealText, SweepOfAllMagnitudes) {
  if (!long_tests_requested()) GTEST_SKIP() << "set QOR_LONG_TESTS=1 for the sweep";
  char text[64];
  // Starts past zero and ends before the pattern of infinity. The odd step visits even and odd
  // patterns in turn and makes about 8.5 million rounds.
  for (std::uint32_t bits = 1; bits < 0x7F800000u; bits += 251) {
    const float f = std::bit_cast<float>(bits);
    const int length = std::snprintf(text, sizeof text, "%.8e", static_cast<double>(f));
    float value = 0.0f;
    ASSERT_EQ(cvt_text_to_ieee_s(text, length, &value), cvt_ok) << text;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(value), bits) << text;
    const double halfway = (static_cast<double>(f) + std::bit_cast<float>(bits + 1)) / 2;
    // 26 decimals make 27 digits, exactly as many as the conversion uses, so it and the C library
    // see the same number.
    const int half_length = std::snprintf(text, sizeof text, "%.26e", halfway);
    const float expected = std::strtof(text, nullptr);
    const int status = cvt_text_to_ieee_s(text, half_length, &value);
    ASSERT_EQ(status, std::isinf(expected) ? cvt_invalid : cvt_ok) << text;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(value), std::bit_cast<std::uint32_t>(expected)) << text;
  }
}

// ---------------------------------------------------------------- helpers

// The product by shifts and additions, one bit of b at a time.
Wide128 multiply_by_bits(std::uint64_t a, std::uint64_t b) {
  // Slow but plain, so that it can stand as an independent answer for the two fast forms.
  Wide128 sum{0, 0};
  for (int bit = 0; bit < 64; ++bit) {
    if (((b >> bit) & 1) == 0) continue;
    const std::uint64_t low = bit == 0 ? a : a << bit;
    // Bit 0 is set apart because a shift of a 64-bit value by 64 is undefined.
    const std::uint64_t high = bit == 0 ? 0 : a >> (64 - bit);
    sum.low += low;
    // An unsigned sum smaller than one of its terms has wrapped, and the wrap is the carry: all
    // ones plus 1 gives 0, which is less than 1.
    sum.high += high + (sum.low < low ? 1 : 0);
  }
  return sum;
}

TEST(WideMultiply, BothFormsGiveTheFullProduct) {
  std::mt19937_64 rng(3);
  // Values at the edges of the 32-bit halves and of the full word, where carries between partial
  // products matter most.
  const std::uint64_t edges[] = {0, 1, 0xFFFFFFFFu, 0x100000000u, ~std::uint64_t{0}, std::uint64_t{1} << 63};
  auto check = [](std::uint64_t a, std::uint64_t b) {
    const Wide128 expected = multiply_by_bits(a, b);
    const Wide128 portable = multiply_64x64_portable(a, b);
    const Wide128 native = multiply_64x64(a, b);
    return portable.high == expected.high && portable.low == expected.low && native.high == expected.high &&
           native.low == expected.low;
  };
  for (std::uint64_t a : edges)
    for (std::uint64_t b : edges) EXPECT_TRUE(check(a, b)) << a << " * " << b;
  for (int i = 0; i < 20000; ++i) {
    // The random shift varies the operands' lengths, so small and mixed sizes occur as well as
    // full ones.
    const std::uint64_t a = rng() >> (rng() % 64);
    const std::uint64_t b = rng() >> (rng() % 64);
    ASSERT_TRUE(check(a, b)) << a << " * " << b;
  }
}

// The byte-parallel reading of a mantissa, against digits taken one at a
// time: every count of digits it takes, every place of the point, and bytes
// after the text that are digits too (as the next value's may be).
TEST(DigitWords, SixteenDigitsValueReadsEveryWidthAndPoint) {
  std::mt19937_64 rng(5);
  for (unsigned digits = 1; digits <= 15; ++digits) {
    for (unsigned point = 0; point <= digits; ++point) {
      for (int trial = 0; trial < 200; ++trial) {
        unsigned char text[48];
        // The whole buffer is filled first, so reading beyond the mantissa picks up plausible
        // digits and gives a wrong value.
        for (unsigned char& c : text) c = static_cast<unsigned char>('0' + rng() % 10);
        if (trial % 4 == 0) text[0] = '9';  // the largest values
        // A point before the last digit is always present. When the place equals the digit count,
        // even trials pass that place and odd trials pass no point.
        const bool has_point = point < digits || trial % 2 == 0;
        std::uint64_t expected = 0;
        // The index counts bytes and the second counter digits, since the point takes a byte but
        // no digit: with the point at 2 and three digits, "12.3" gives 123.
        for (unsigned i = 0, seen = 0; seen < digits; ++i) {
          if (has_point && i == point) {
            text[i] = '.';
            continue;
          }
          expected = expected * 10 + (text[i] - '0');
          ++seen;
        }
        // 16 stands for no point; it lies beyond all the bytes that the loop above visits, as
        // there are at most 15 digits and a point.
        ASSERT_EQ(numeric_text::sixteen_digits_value(text, has_point ? point : 16u, digits), expected)
            << std::string(reinterpret_cast<const char*>(text), digits + 1) << " digits " << digits << " point "
            << point;
      }
    }
  }
}

}  // namespace
