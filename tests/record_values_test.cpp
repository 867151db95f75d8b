// The record path of free-format input against the general path, through
// units: random records read item by item and as array items, array items
// against their elements one by one, values against the correctly rounded
// reals of their texts, and whole runs of the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "record_io/free_format/free_format.hpp"
#include "numeric_text/numeric_text.hpp"
#include "record_io/free_format/record_values.hpp"
#include "record_io/test_hooks.hpp"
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
// its elements (initial values where unchanged). as_arrays: each run of
// elements of one type is passed as one item; otherwise one item each.
std::vector<std::uint64_t> read_through(const std::string& path, std::uint32_t seed, bool as_arrays = false) {
  std::vector<std::uint64_t> trace;
  EXPECT_EQ(open_unit(1, path), 0);
  std::mt19937 random(seed);
  for (int statement = 0; statement < 60; ++statement) {
    int count = static_cast<int>(random() % 12);
    std::vector<std::int32_t> integers(static_cast<std::size_t>(count), 777777);
    std::vector<float> reals(static_cast<std::size_t>(count), 777.25f);
    std::string kinds;
    for (int i = 0; i < count; ++i) kinds += random() % 3 == 0 ? 'i' : 'r';
    std::vector<ValueItem> items;
    for (int i = 0; i < count;) {
      const std::size_t k = static_cast<std::size_t>(i);
      int run = 1;
      while (as_arrays && i + run < count && kinds[k + static_cast<std::size_t>(run)] == kinds[k]) ++run;
      const auto n = static_cast<std::uint32_t>(run);
      items.push_back(kinds[k] == 'i' ? integer_items(&integers[k], n) : real_items(&reals[k], n));
      i += run;
    }
    if (!items.empty()) items.back().last = true;
    StatementContext context{};
    IoStatus status = for_read_seq_lis(&context, 1, branch_err | branch_end, items.empty() ? nullptr : &items[0]);
    for (std::size_t k = 1; k < items.size() && status == 0; ++k) status = for_read_seq_lis_xmit(&context, &items[k]);
    trace.push_back(static_cast<std::uint64_t>(static_cast<std::int64_t>(status)));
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

  // The file read through a unit by the statements seed chooses: on the
  // general path alone, then with the record path item by item and as
  // array items; the three traces must agree.
  void expect_paths_agree(const std::string& content, std::uint32_t seed) {
    std::string path = dir.file("values.raw");
    write_file(path, content);
    record_values::set_general_path_only(true);
    std::vector<std::uint64_t> general = read_through(path, seed);
    record_values::set_general_path_only(false);
    EXPECT_EQ(read_through(path, seed), general) << content;
    EXPECT_EQ(read_through(path, seed, true), general) << content;
  }
};

TEST_F(BothPaths, RandomRecordsGiveTheSameValuesAndOutcomes) {
  std::mt19937 random(1306);
  for (int file = 0; file < 400; ++file) {
    std::string content = random_file(random);
    SCOPED_TRACE(::testing::Message() << "file " << file << ": '" << content.substr(0, 200) << "'");
    expect_paths_agree(content, static_cast<std::uint32_t>(random()));
    if (HasFailure()) return;
  }
}

TEST_F(BothPaths, ValuesOverLongRecordsAndManyRecords) {
  // Records of up to 80 values, far longer than the sixteen bytes that one
  // step of the search for a value looks at: texts across those steps'
  // edges, and runs of blanks longer than one step.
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
    expect_paths_agree(content, static_cast<std::uint32_t>(random()));
    if (HasFailure()) return;
  }
}

TEST_F(BothPaths, CommasAndTabsInSeparatorRunsOfEveryLength) {
  // The comma rule where the separators between values are long: runs of
  // blanks or tabs up to 140 bytes, longer than any one vector step of the
  // search for a value, with a comma (or two, a null value) anywhere in
  // them, and a comma before a record end.
  std::mt19937 random(4242);
  for (int file = 0; file < 150; ++file) {
    std::string content;
    for (int r = 0; r < 4; ++r) {
      int values = static_cast<int>(random() % 12);
      for (int v = 0; v < values; ++v) {
        // Blanks or tabs, with up to two commas among them.
        const char blank = random() % 4 == 0 ? '\t' : ' ';
        const int commas = random() % 6 == 0 ? 2 : static_cast<int>(random() % 2);
        std::string run;
        for (int piece = 0; piece <= commas; ++piece) {
          if (piece > 0) run += ',';
          run += std::string(random() % 4 == 0 ? random() % 140 : random() % 3, blank);
        }
        content += run.empty() ? std::string(" ") : run;
        content += random_value(random, true);
      }
      if (random() % 4 == 0) content += random() % 2 ? "," : std::string(random() % 70, ' ') + ",";
      content += '\n';
    }
    expect_paths_agree(content, static_cast<std::uint32_t>(random()));
    if (HasFailure()) return;
  }
}

// ---- Array items: an item standing for consecutive elements ----

constexpr std::uint32_t unchanged = 0xDEADBEEFu;

// Five elements read from a file, as one item of five and as five items;
// the elements' bits (unchanged where no value came) and the status.
struct ArrayCase {
  const char* file;
  bool real;
  IoStatus status;
  std::uint32_t elements[5];
};

std::vector<std::uint32_t> read_five(const std::string& path, bool real, bool as_array, IoStatus* status) {
  std::uint32_t storage[5];
  for (std::uint32_t& e : storage) e = unchanged;
  EXPECT_EQ(open_unit(1, path), 0);
  StatementContext context{};
  auto* integers = reinterpret_cast<std::int32_t*>(storage);
  auto* reals = reinterpret_cast<float*>(storage);
  if (as_array) {
    ValueItem item = real ? real_items(reals, 5, true) : integer_items(integers, 5, true);
    *status = for_read_seq_lis(&context, 1, branch_err | branch_end, &item);
  } else {
    *status = 0;
    for (int k = 0; k < 5 && *status == 0; ++k) {
      ValueItem item = real ? real_item(&reals[k], k == 4) : integer_item(&integers[k], k == 4);
      *status = k == 0 ? for_read_seq_lis(&context, 1, branch_err | branch_end, &item)
                       : for_read_seq_lis_xmit(&context, &item);
    }
  }
  close_unit(1);
  return std::vector<std::uint32_t>(storage, storage + 5);
}

constexpr std::uint32_t f(float value) { return std::bit_cast<std::uint32_t>(value); }
constexpr std::uint32_t i(std::int32_t value) { return static_cast<std::uint32_t>(value); }

TEST_F(BothPaths, AnArrayItemReadsAsItsElementsOneByOne) {
  const ArrayCase cases[] = {
      {"1 2 3 4 5\n", false, 0, {i(1), i(2), i(3), i(4), i(5)}},
      {"1.5\t-2.5\t3\n4e1\t5E-1\n", true, 0, {f(1.5f), f(-2.5f), f(3.0f), f(40.0f), f(0.5f)}},
      {"1 , 2 ,3, 4 ,5\n", false, 0, {i(1), i(2), i(3), i(4), i(5)}},
      // Null values leave their elements unchanged.
      {"1,,3\n,5\n6\n", false, 0, {i(1), unchanged, i(3), i(5), i(6)}},
      {"1,\n,3,,5\n", false, 0, {i(1), unchanged, i(3), unchanged, i(5)}},
      {",2,3,4,5\n", true, 0, {unchanged, f(2.0f), f(3.0f), f(4.0f), f(5.0f)}},
      // Repeat forms, a slash, logical values and pairs, among plain numbers.
      {"1 2*7 4\n", false, -1, {i(1), i(7), i(7), i(4), unchanged}},
      {"9 3* 4 5\n", true, 0, {f(9.0f), unchanged, unchanged, unchanged, f(4.0f)}},
      {"1 2 / 9\n", false, 0, {i(1), i(2), unchanged, unchanged, unchanged}},
      {"1 T (1.5,2.5) .false. 5\n", true, 0, {f(1.0f), f(-1.0f), f(1.5f), f(0.0f), f(5.0f)}},
      // Numbers the record path leaves to the general one, and on again.
      {"12.7 1.5D1 +007 -2147483648 -0\n", false, 0, {i(12), i(15), i(7), i(-2147483647 - 1), i(0)}},
      {"15-1 2147483648 3 1.5e3 2\n", false, 64, {0, 0, i(3), i(1500), i(2)}},
      {"1.5D1 15-1 1e39 4 5\n", true, 64, {f(15.0f), f(1.5f), 0, f(4.0f), f(5.0f)}},
      {"1 2 3\n", false, -1, {i(1), i(2), i(3), unchanged, unchanged}},
      {"1 2 x 4 5\n", false, 59, {i(1), i(2), unchanged, unchanged, unchanged}},
  };
  for (const ArrayCase& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = dir.file("five.raw");
    write_file(path, c.file);
    IoStatus array_status = 0;
    IoStatus single_status = 0;
    const std::vector<std::uint32_t> as_array = read_five(path, c.real, true, &array_status);
    record_values::set_general_path_only(true);
    const std::vector<std::uint32_t> one_by_one = read_five(path, c.real, false, &single_status);
    record_values::set_general_path_only(false);
    EXPECT_EQ(array_status, c.status);
    EXPECT_EQ(single_status, c.status);
    EXPECT_EQ(as_array, one_by_one);
    // A failed conversion leaves its element undefined: 0 in the table, not
    // compared.
    for (std::size_t k = 0; k < 5; ++k) {
      if (c.elements[k] != 0 || c.status == 0) {
        EXPECT_EQ(as_array[k], c.elements[k]) << k;
      }
    }
  }
}

// Texts around the widths the record path reads at once (sixteen bytes of
// a mantissa, the E edit's form of twelve) and the forms near them: each
// read with the values after it as five reals and as five integers, on the
// record path and on the general one.
TEST_F(BothPaths, TextsOfEveryWidthNearTheRecordPathsLimitsReadAlike) {
  const char* const texts[] = {
      "1.234567E+05", "-1.234567e-05", "+9.999999E+99", "1.234567E+100", "1.234567E+0", "1.234567E-",
      "1.234567D+05", "1.234567Q-05", "1.234567E,05", "1.234567E 05", "1.2345678E+05", "12.34567E+05",
      "1.234567E+05x", "1.234567E+05.5", "1.234567+05", "1.5-3", "0.000000E+00", "-0.000000E+00",
      "123456789012345", "1234567890123456", "12345678901234567", "0.23456789012345", "0.234567890123456",
      "1234567.89012345", "123456789012345.", ".123456789012345", ".1234567890123456", "1.", ".5", ".",
      "-.", "+5", "5.E3", "5.e", "5e", "00000000000000001", "000000000000000012", "2147483647",
      "2147483648", "-2147483648", "16777217", "1.5.5", "9999999999999999", "1.e+7,"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const std::string path = dir.file("widths.raw");
    write_file(path, std::string(text) + " 2\n3,4\n5 6\n");
    for (bool real : {true, false}) {
      IoStatus record_status = 0;
      IoStatus general_status = 0;
      const std::vector<std::uint32_t> record = read_five(path, real, true, &record_status);
      record_values::set_general_path_only(true);
      const std::vector<std::uint32_t> general = read_five(path, real, false, &general_status);
      record_values::set_general_path_only(false);
      EXPECT_EQ(record_status, general_status) << real;
      if (general_status == 0) {
        EXPECT_EQ(record, general) << real;
      }
    }
  }
}

// ---- Exactness of values read through a unit ----

// One kind of text: a text, and the text the C library's correctly rounded
// conversion is given (the same digits, the 28th on as zeros).
struct TextPair {
  std::string text;
  std::string reference;
};

// The digits of a printed "d.ddd...e+x" as "ddd...e(x-decimals)", with the
// digits from the 28th on as zeros in the reference.
TextPair cut_pair(const std::string& text) {
  std::string digits;
  std::size_t e = text.find_first_of("eE");
  if (e == std::string::npos) e = text.size();
  for (std::size_t k = 0; k < e; ++k)
    if (text[k] >= '0' && text[k] <= '9') digits += text[k];
  std::size_t first = digits.find_first_not_of('0');
  for (std::size_t k = first == std::string::npos ? 0 : first + 27; k < digits.size(); ++k) digits[k] = '0';
  const std::size_t point = text.find('.');
  const int decimals = point == std::string::npos ? 0 : static_cast<int>(e - point - 1);
  const int exponent = (e == text.size() ? 0 : std::atoi(text.c_str() + e + 1)) - decimals;
  return TextPair{text, (text[0] == '-' ? "-" : "") + digits + "e" + std::to_string(exponent)};
}

double random_halfway(std::mt19937_64& random, int lowest, int span) {
  const float low = std::ldexp(1.0f + static_cast<float>(random() % (1u << 23)) / 8388608.0f,
                               static_cast<int>(random() % static_cast<unsigned>(span)) + lowest);
  return (static_cast<double>(low) + static_cast<double>(std::nextafter(low, INFINITY))) / 2;
}

// The last digit of a text moved by step (-1, 0 or 1) where it stays a digit.
std::string nudged(std::string text, int step) {
  std::size_t last = text.find_first_of("eE");
  if (last == std::string::npos) last = text.size();
  --last;
  if (text[last] == '.') --last;
  const int d = text[last] - '0' + step;
  if (d >= 0 && d <= 9) text[last] = static_cast<char>('0' + d);
  return text;
}

std::string printed(const char* format, double value) {
  char text[96];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string printed(const char* format, int precision, double value) {
  char text[96];
  std::snprintf(text, sizeof text, format, precision, value);
  return text;
}

// A halfway point in exponent form with fewest to fewest + spread - 1
// digits, perhaps moved by one in its last digit.
std::string halfway_text(std::mt19937_64& r, int fewest, int spread) {
  const double h = random_halfway(r, -60, 180);
  return nudged(printed("%.*e", fewest - 1 + static_cast<int>(r() % static_cast<unsigned>(spread)), h),
                static_cast<int>(r() % 3) - 1);
}

using TextMaker = std::string (*)(std::mt19937_64&);

struct TextKind {
  const char* name;
  TextMaker make;
};

const TextKind text_kinds[] = {
    // Halfway points between neighbouring 4-byte reals and the texts just
    // beside them, with 7 to 17 digits: the last digit decides.
    {"halfway, exponent form", [](std::mt19937_64& r) { return halfway_text(r, 7, 11); }},
    {"halfway, plain decimal",
     [](std::mt19937_64& r) {
       const double h = random_halfway(r, -20, 45);
       const int magnitude = static_cast<int>(std::floor(std::log10(h)));
       const int fraction = std::max(0, 6 + static_cast<int>(r() % 11) - magnitude);
       return nudged(printed("%.*f", fraction, h), static_cast<int>(r() % 3) - 1);
     }},
    // Around the 27-digit cut: 24 to 40 digits of a halfway point, so that
    // digits past the 27th would change the rounding if they counted.
    {"the 27-digit cut", [](std::mt19937_64& r) { return halfway_text(r, 24, 17); }},
    // The limits of the one exact operation: digits about 2^24 and 2^53,
    // powers of ten about 10^10 and 10^22, either way.
    {"limits of the exact operation",
     [](std::mt19937_64& r) {
       const std::uint64_t bases[] = {std::uint64_t{1} << 24, std::uint64_t{1} << 53, 9999999, 99999999};
       const std::uint64_t digits = bases[r() % 4] + r() % 5 - 2;
       // 10^q about 10^10 or 10^22 either way; no more than 10^22 above
       // 2^53, beyond which the value is too large.
       const int limit = r() % 2 ? 10 : 22;
       const int q = (r() % 2 ? 1 : -1) * (limit + static_cast<int>(r() % 5) - (digits > 99999999 ? 4 : 2));
       return std::to_string(digits) + (r() % 2 ? "e" : "E") + std::to_string(q);
     }},
    // Exact ties: an odd 25-bit number times a power of two, written out.
    {"exact ties",
     [](std::mt19937_64& r) {
       const std::uint64_t odd = ((std::uint64_t{1} << 24) | (r() & 0xFFFFFFu)) | 1;
       const int twos = static_cast<int>(r() % 40) - 20;
       return printed("%.30g", std::ldexp(static_cast<double>(odd), twos));
     }},
    // Integers given for reals, and the E and F layouts of raw data files.
    {"integers",
     [](std::mt19937_64& r) { return std::to_string(static_cast<std::int64_t>(r() % 2000000000000ull) - 1000000000000ll); }},
    {"E and F layouts",
     [](std::mt19937_64& r) {
       const double x = (static_cast<double>(r() >> 11) / 9007199254740992.0 - 0.5) * 2e4;
       return printed(r() % 2 ? "%.6E" : "%.3f", x);
     }},
};

TEST_F(BothPaths, ValuesReadThroughAUnitAreTheNearestRealsOfTheirTexts) {
  const char* const separators[] = {" ", "\t", " , ", ",", "   ", "\n"};
  for (const TextKind& kind : text_kinds) {
    SCOPED_TRACE(kind.name);
    std::mt19937_64 random(std::hash<std::string>{}(kind.name) & 0xFFFF);
    constexpr int rows = 2000;
    std::vector<TextPair> texts;
    std::string content;
    for (int row = 0; row < rows; ++row) {
      for (int k = 0; k < 5; ++k) {
        std::string text = kind.make(random);
        if (random() % 3 == 0 && text[0] != '-') text = "-" + text;
        texts.push_back(cut_pair(text));
        content += text;
        content += k == 4 ? "\n" : separators[random() % 6];
      }
    }
    const std::string path = dir.file("exact.raw");
    write_file(path, content);
    ASSERT_EQ(open_unit(1, path), 0);
    int mismatches = 0;
    for (int row = 0; row < rows && mismatches < 10; ++row) {
      float values[5];
      ValueItem item = real_items(values, 5, true);
      StatementContext context{};
      ASSERT_EQ(for_read_seq_lis(&context, 1, branch_err | branch_end, &item), 0);
      for (int k = 0; k < 5; ++k) {
        const TextPair& t = texts[static_cast<std::size_t>(row * 5 + k)];
        const float expected = std::strtof(t.reference.c_str(), nullptr);
        if (bits_of(values[k]) != bits_of(expected)) {
          ++mismatches;
          ADD_FAILURE() << "'" << t.text << "' read as " << std::hexfloat << values[k] << ", nearest "
                        << expected << " (" << t.reference << ")";
        }
      }
    }
    close_unit(1);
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
