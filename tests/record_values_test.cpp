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
#include "record_io/simd_digits.hpp"
#include "record_io/test_hooks.hpp"
#include "support/unit_fixture.hpp"

using namespace test_support;
using record_values::usable_as_integer;
using record_values::usable_as_real;

namespace {

std::uint32_t bits_of(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The path's value of one text, checked against the exact conversions; the
// flags it was usable for.
std::uint8_t check_text(const std::string& text) {
  record_values::PlainNumberValue value{};
  if (!record_values::convert_plain_number(text.data(), text.data() + text.size(), &value)) return 0;
  if (value.usable & usable_as_real) {
    float exact = 0.0f;
    EXPECT_EQ(cvt_text_to_ieee_s(text.data(), static_cast<std::int32_t>(text.size()), &exact), cvt_ok) << text;
    EXPECT_EQ(bits_of(value.real), bits_of(exact)) << text << ": " << value.real << " against " << exact;
  }
  if (value.usable & usable_as_integer) {
    std::int32_t exact = 0;
    EXPECT_EQ(cvt_text_to_integer(text.data(), static_cast<std::int32_t>(text.size()), &exact), cvt_ok) << text;
    EXPECT_EQ(value.integer, exact) << text;
  }
  return value.usable;
}

constexpr std::uint8_t none = 0;
constexpr std::uint8_t real = usable_as_real;
constexpr std::uint8_t both = usable_as_real | usable_as_integer;

// The E edit's form, a byte at a time.
bool e_form_by_bytes(const char* q) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (int i : {0, 2, 3, 4, 5, 6, 7, 10, 11}) {
    if (!digit(q[i])) return false;
  }
  return q[1] == '.' && (q[8] == 'E' || q[8] == 'e') && (q[9] == '+' || q[9] == '-');
}

// The shape test and the parts of a text against the byte test and the
// digits read one by one.
::testing::AssertionResult agrees_with_bytes(const char* text) {
  const bool shape = e_form_by_bytes(text);
  simd_digits::EFormParts parts{};
  if (simd_digits::e_form_shape(text) != shape || simd_digits::e_form_parts(text, &parts) != shape) {
    return ::testing::AssertionFailure() << "shape of '" << std::string(text, 16) << "'";
  }
  if (!shape) return ::testing::AssertionSuccess();
  std::uint32_t mantissa = static_cast<std::uint32_t>(text[0] - '0');
  for (int i = 2; i < 8; ++i) mantissa = mantissa * 10 + static_cast<std::uint32_t>(text[i] - '0');
  const auto exponent = static_cast<std::uint32_t>((text[10] - '0') * 10 + (text[11] - '0'));
  if (parts.mantissa != mantissa || parts.exponent != exponent || parts.mantissa_value != mantissa) {
    return ::testing::AssertionFailure() << "parts of '" << std::string(text, 16) << "': " << parts.mantissa << " "
                                         << parts.exponent;
  }
  return ::testing::AssertionSuccess();
}

TEST(EFormShape, EveryByteAtEveryPlaceAgreesWithTheByteTest) {
  for (const char* base : {"1.234567E+01    ", "9.000000e-45,,,,", "0.000000E+00\t\t\t\t"}) {
    for (int place = 0; place < 16; ++place) {
      for (int byte = 0; byte < 256; ++byte) {
        char text[16];
        std::memcpy(text, base, sizeof text);
        text[place] = static_cast<char>(byte);
        EXPECT_TRUE(agrees_with_bytes(text)) << place << " " << byte;
      }
    }
  }
  std::mt19937 random(13);
  const std::string alphabet = "0123456789.eE+- ,dD9999";
  for (int n = 0; n < 200000; ++n) {
    char text[16];
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    if (n % 2 == 0) {
      text[1] = '.';
      text[8] = 'E';
    }
    ASSERT_TRUE(agrees_with_bytes(text));
  }
}

TEST(PlainNumber, TableOfTexts) {
  struct Case {
    const char* text;
    std::uint8_t usable;
  };
  const Case cases[] = {
      {"-9.433050E+03", real}, {"1.5", real}, {"12", both}, {"-0", both}, {"+007", both}, {"1e5", real},
      {"1E-5", real}, {".5", real}, {"5.", real}, {"-2147483648", both}, {"2147483647", both},
      {"2147483648", real}, {"-2147483649", real}, {"0.000000E+00", real}, {"-0.000000E+00", real}, {"-0.0", real},
      {"1e22", real}, {"1e-22", real}, {"1.0e-22", none},  // the scale is -23
      {"1e23", none}, {"9007199254740991", real}, {"9007199254740992", none},  // the mantissa is 2^53
      {"16777217", both},  // exactly halfway between two 4-byte reals: ties to even
      {"4.306359e+07", real}, {"-43063590", both}, {"4.306359E+07", real},  // likewise
      {"1.6777217e+00", real}, {"9007199254740993", none},  // near halfway, inexact; above 2^53
      {"12345678901234567890", none}, {"0.0000000000000000000001", none},  // more than 19 digits
      {"15-1", none}, {"1.5+3", none}, {"1.5D3", none}, {"1.5d3", none}, {"1.5Q3", none}, {"1e", none},
      {"1e+", none}, {"+", none}, {"-", none}, {".", none}, {"1.2.3", none}, {"1e5e", none}, {"e5", none},
      {"1e+-5", none}, {"1e1234567890", none}, {"1e0005", real}, {"T", none}, {"1*5", none}, {"1/", none},
      {"(1", none}, {"'1'", none}, {"1\r", none}, {"3.4028234E38", none}, {"1E-45", none},
      // Plain decimals of the word path: the point anywhere in the first
      // eight digits, up to sixteen digits, short exponents.
      {"0.08800807", real}, {"-0.0002572031", real}, {"1234567.8", real}, {"12345678.9", real},
      {"0.123456789012345", real}, {"0.1234567890123456", real}, {"0.12345678901234567", none},
      {"9007199.254740991", real}, {"9007199.254740992", none}, {"-2.98548e-05", real}, {"5.5e+7", real},
      {"5.5E7", real}, {"1.5e022", real}, {"1.5e23", real}, {"1.5e24", none}, {"7.e1", real}, {".5e-1", real}, {".e1", none},
      {"1.5e+", none}, {"1.5e-+1", none}, {"-9.433050e+03", real}, {"9.43305E+03", real},
  };
  for (const Case& c : cases) EXPECT_EQ(check_text(c.text), c.usable) << c.text;
}

// Random mantissas of 1 to 19 digits, a point anywhere, exponents near the
// limits of the path, both letters and every sign.
TEST(PlainNumber, RandomTextsAgreeWithTheExactConversion) {
  std::mt19937_64 random(20240613);
  int usable = 0;
  const int count = 200000;
  for (int i = 0; i < count; ++i) {
    std::string digits;
    int length = 1 + static_cast<int>(random() % 19);
    for (int d = 0; d < length; ++d) digits += static_cast<char>('0' + random() % 10);
    std::string text;
    if (random() % 3 == 0) text += random() % 2 ? '-' : '+';
    int point = static_cast<int>(random() % static_cast<std::uint64_t>(length + 2)) - 1;
    for (int d = 0; d < length; ++d) {
      if (d == point) text += '.';
      text += digits[static_cast<std::size_t>(d)];
    }
    if (point == length) text += '.';
    if (random() % 2) {
      text += random() % 2 ? 'E' : 'e';
      int exponent = static_cast<int>(random() % 61) - 30;
      if (exponent < 0) {
        text += '-';
      } else if (random() % 2) {
        text += '+';
      }
      if (random() % 4 == 0) text += '0';
      text += std::to_string(std::abs(exponent));
    }
    if (check_text(text) & usable_as_real) ++usable;
  }
  EXPECT_GT(usable, count / 3);
}

// The point halfway between a random 4-byte real of binary exponent
// lowest .. lowest + span - 1 and the next one up (exact as an 8-byte real).
double random_halfway(std::mt19937& random, int lowest, int span) {
  float low = std::ldexp(1.0f + static_cast<float>(random() % (1u << 23)) / 8388608.0f,
                         static_cast<int>(random() % static_cast<unsigned>(span)) + lowest);
  float high = std::nextafter(low, INFINITY);
  return (static_cast<double>(low) + static_cast<double>(high)) / 2;
}

// The text mantissa + exponent, and the texts one unit of the mantissa's
// last digit either way, checked; how many of them the path could use.
int check_with_neighbours(const std::string& mantissa, const std::string& exponent) {
  int usable = (check_text(mantissa + exponent) & usable_as_real) != 0 ? 1 : 0;
  for (int step : {-1, 1}) {
    std::string m = mantissa;
    std::size_t last = m.size() - 1;
    int d = m[last] - '0' + step;
    if (d < 0 || d > 9) continue;
    m[last] = static_cast<char>('0' + d);
    if (check_text(m + exponent) & usable_as_real) ++usable;
  }
  return usable;
}

// Texts on both sides of the points halfway between neighbouring 4-byte
// reals, written with 7 to 17 digits: the last digit decides the rounding.
TEST(PlainNumber, TextsNearHalfwayPointsRoundAsTheExactConversion) {
  std::mt19937 random(77);
  int usable = 0;
  for (int i = 0; i < 20000; ++i) {
    const double halfway = random_halfway(random, -70, 190);
    for (int digits = 7; digits <= 17; ++digits) {
      char text[64];
      std::snprintf(text, sizeof text, "%.*e", digits - 1, halfway);
      const std::string t = text;
      usable += check_with_neighbours(t.substr(0, t.find('e')), t.substr(t.find('e')));
    }
  }
  EXPECT_GT(usable, 100000);
}

// The same halfway points written without an exponent, with 7 to 17
// significant digits, and with the point anywhere in the first nine places.
TEST(PlainNumber, PlainDecimalsNearHalfwayPointsRoundAsTheExactConversion) {
  std::mt19937 random(78);
  int usable = 0;
  for (int i = 0; i < 20000; ++i) {
    const double halfway = random_halfway(random, -25, 50);
    int magnitude = static_cast<int>(std::floor(std::log10(halfway)));
    for (int digits = 7; digits <= 17; ++digits) {
      int fraction = digits - 1 - magnitude;
      if (fraction < 0 || fraction > 30) continue;
      char text[80];
      std::snprintf(text, sizeof text, "%.*f", fraction, halfway);
      usable += check_with_neighbours(text, "");
    }
  }
  EXPECT_GT(usable, 50000);
}

// Mantissas at the path's limit, 2^53 - 1, and scales at its limit, +-22.
TEST(PlainNumber, ScalesAndMantissasAtTheLimit) {
  std::mt19937_64 random(5);
  for (int i = 0; i < 20000; ++i) {
    std::uint64_t mantissa = (std::uint64_t{1} << 53) - 1 - random() % 1000000;
    if (i % 2) mantissa = random() % 100000 + 1;
    for (int scale : {-23, -22, -21, 21, 22, 23}) {
      std::string text = std::to_string(mantissa) + "e" + std::to_string(scale);
      float exact = 0.0f;
      cvt_text_to_ieee_s(text.data(), static_cast<std::int32_t>(text.size()), &exact);
      float fast = 0.0f;
      if (record_values::scale_to_float(mantissa, scale, &fast)) {
        EXPECT_LE(std::abs(scale), 22);
        EXPECT_EQ(bits_of(fast), bits_of(exact)) << text;
      } else {
        EXPECT_TRUE(std::abs(scale) > 22 || fast == 0.0f) << text;
      }
      check_text(text);
    }
  }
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
  const std::uint64_t taken_before = record_values::short_path_values_taken();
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
  // The comparison means something only when the path took many items.
  EXPECT_GT(record_values::short_path_values_taken() - taken_before, 10000u);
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
