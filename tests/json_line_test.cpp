// The run report's JSON line: texts of any bytes become valid UTF-8 JSON,
// and a line that does not fit its buffer is refused, never cut.
#include <gtest/gtest.h>

#include <string>

#include "runtime_services/json_line.hpp"

namespace {

std::string text_value(const std::string& text) {
  char buffer[256];
  JsonLine line;
  for__json_begin(&line, buffer, sizeof buffer);
  for__json_text(&line, "t", text.data(), text.size());
  EXPECT_TRUE(for__json_end(&line));
  return std::string(line.data, line.length);
}

struct EscapeCase {
  const char* label;
  std::string text;
  std::string expected;  // the text's JSON, without the quotes
};

TEST(JsonLine, TextsOfAnyBytesAreEscapedToValidJson) {
  const EscapeCase cases[] = {
      {"plain", "AB   005.raw", "AB   005.raw"},
      {"quote and backslash", "a\"b\\c", "a\\\"b\\\\c"},
      {"line ends and tab", "a\nb\rc\td", "a\\nb\\rc\\td"},
      {"other controls and DEL", std::string("\x00\x01\x1f\x7f", 4), "\\u0000\\u0001\\u001f\\u007f"},
      // Well-formed UTF-8 of two, three and four bytes stays; the highest
      // code point too.
      {"UTF-8 kept", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf",
       "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf"},
      // Every byte outside a well-formed sequence becomes its own \u00XX.
      {"Latin-1 name", "caf\xe9", "caf\\u00e9"},
      {"stray continuation", "\x80\xbf", "\\u0080\\u00bf"},
      {"overlong two bytes", "\xc0\xaf\xc1\xbf", "\\u00c0\\u00af\\u00c1\\u00bf"},
      {"overlong three bytes", "\xe0\x80\xaf", "\\u00e0\\u0080\\u00af"},
      {"surrogate", "\xed\xa0\x80", "\\u00ed\\u00a0\\u0080"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\u00f4\\u0090\\u0080\\u0080"},
      {"never in UTF-8", "\xf5\xfe\xff", "\\u00f5\\u00fe\\u00ff"},
      {"cut at the end", "a\xe2\x82", "a\\u00e2\\u0082"},
      {"cut before ASCII", "\xe2\x82z", "\\u00e2\\u0082z"},
  };
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(text_value(c.text), "{\"t\":\"" + c.expected + "\"}\n");
  }
}

TEST(JsonLine, ValuesOfEveryKindInOrder) {
  char buffer[256];
  JsonLine line;
  for__json_begin(&line, buffer, sizeof buffer);
  for__json_null(&line, "a");
  for__json_bool(&line, "b", true);
  for__json_bool(&line, "c", false);
  for__json_unsigned(&line, "d", 18446744073709551615u);
  for__json_signed(&line, "e", -9223372036854775807 - 1);
  for__json_seconds(&line, "f", 0);
  for__json_seconds(&line, "g", 12345678901234);  // 12345.678901234 s: microseconds kept
  ASSERT_TRUE(for__json_end(&line));
  EXPECT_EQ(std::string(line.data, line.length),
            "{\"a\":null,\"b\":true,\"c\":false,\"d\":18446744073709551615,\"e\":-9223372036854775808,"
            "\"f\":0.000000,\"g\":12345.678901}\n");
}

TEST(JsonLine, ALineThatDoesNotFitIsRefused) {
  // One byte short of the whole line, at every kind of value.
  const std::string whole = text_value("0123456789");
  for (std::size_t size = 0; size < whole.size(); ++size) {
    SCOPED_TRACE(size);
    char buffer[64];
    JsonLine line;
    for__json_begin(&line, buffer, size);
    for__json_text(&line, "t", "0123456789", 10);
    EXPECT_FALSE(for__json_end(&line));
    EXPECT_LE(line.length, size);
  }
}

}  // namespace
