// Real items read through a unit agree bit for bit with the exact conversion
// of the same text, for the many layouts that numbers take in raw data files.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "record_io/free_format/free_format.hpp"
#include "numeric_text/numeric_text.hpp"
#include "support/unit_fixture.hpp"

using namespace test_support;

namespace {

// A value text in one of the layouts: E form as programs print it, plain
// decimals, long mantissas, other exponent letters, a bare exponent sign.
std::string random_text(std::mt19937_64& random) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  char text[128];
  double magnitude = std::pow(10.0, unit(random) * 90.0 - 45.0) * (1.0 + unit(random) * 9.0);
  const char* sign = (random() & 1) ? "-" : ((random() & 3) == 0 ? "+" : "");
  switch (random() % 9) {
    case 0:
    case 1:
      std::snprintf(text, sizeof text, "%s%.6E", sign, magnitude);
      break;
    case 2:
      std::snprintf(text, sizeof text, "%s%.6E", sign, (unit(random) - 0.5) * 2e4);
      break;
    case 3:
      std::snprintf(text, sizeof text, "%s%.*f", sign, static_cast<int>(random() % 9), unit(random) * 1e6);
      break;
    case 4:
      std::snprintf(text, sizeof text, "%s%.*e", sign, static_cast<int>(random() % 30), magnitude);
      break;
    case 5: {
      // Many digits, with leading zeros and a point somewhere.
      std::string digits = std::string(static_cast<std::size_t>(random() % 4), '0');
      int count = 1 + static_cast<int>(random() % 35);
      for (int i = 0; i < count; ++i) digits += static_cast<char>('0' + random() % 10);
      // Joined, not inserted: GCC 12 at -O3 warns falsely on string::insert.
      const auto point = static_cast<std::size_t>(random() % (digits.size() + 1));
      digits = digits.substr(0, point) + "." + digits.substr(point);
      std::snprintf(text, sizeof text, "%s%sE%d", sign, digits.c_str(), static_cast<int>(random() % 60) - 30);
      break;
    }
    case 6: {
      const char letters[] = "eEdDqQ";
      std::snprintf(text, sizeof text, "%s%.5f%c%+d", sign, unit(random) * 10.0, letters[random() % 6],
                    static_cast<int>(random() % 70) - 35);
      break;
    }
    case 7:
      std::snprintf(text, sizeof text, "%s%.4f%+d", sign, unit(random) * 100.0, static_cast<int>(random() % 40) - 20);
      break;
    default:
      std::snprintf(text, sizeof text, "%s%" PRIu64, sign, static_cast<std::uint64_t>(random() % 100000000));
      break;
  }
  return text;
}

class FreeFormatReals : public UnitTest {};

TEST_F(FreeFormatReals, AgreeWithTheExactConversion) {
  std::mt19937_64 random(20261218);
  std::vector<std::string> texts;
  std::string content;
  const char* separators[] = {" ", "  ", "\t", ",", " , ", "   "};
  while (texts.size() < 50000) {
    std::string text = random_text(random);
    float expected;
    if (cvt_text_to_ieee_s(text.data(), static_cast<std::int32_t>(text.size()), &expected) != cvt_ok) continue;
    if (texts.size() % 5 == 0) content += (random() & 1) ? " " : "";
    texts.push_back(text);
    content += text;
    content += texts.size() % 5 == 0 ? "\n" : separators[random() % 6];
  }
  write_file(dir.file("values.raw"), content);
  ASSERT_EQ(open_unit(1, dir.file("values.raw")), 0);

  float row[5];
  for (std::size_t first = 0; first < texts.size(); first += 5) {
    StatementContext context{};
    ValueItem item = real_item(&row[0]);
    ASSERT_EQ(for_read_seq_lis(&context, 1, branch_end, &item), 0);
    for (int i = 1; i < 5; ++i) {
      item = real_item(&row[i], i == 4);
      ASSERT_EQ(for_read_seq_lis_xmit(&context, &item), 0);
    }
    for (int i = 0; i < 5; ++i) {
      const std::string& text = texts[first + static_cast<std::size_t>(i)];
      float expected;
      cvt_text_to_ieee_s(text.data(), static_cast<std::int32_t>(text.size()), &expected);
      std::uint32_t got_bits;
      std::uint32_t expected_bits;
      std::memcpy(&got_bits, &row[i], 4);
      std::memcpy(&expected_bits, &expected, 4);
      ASSERT_EQ(got_bits, expected_bits) << text;
    }
  }
}

}  // namespace
