#pragma once
// The character classes and blank skipping that the free-format scanner and
// its record path for plain numbers share.
#include <bit>
#include <cstdint>
#include <cstring>

#include "numeric_text/digit_words.hpp"

namespace free_format {

// Character classes, one table lookup per character on the per-value path.
enum CharClass : std::uint8_t {
  class_digit = 1u << 0,
  class_sign = 1u << 1,
  class_point = 1u << 2,
  class_exponent = 1u << 3,     // D, E, Q in either case
  class_numeric_end = 1u << 4,  // blank, tab, comma, slash, closing parenthesis, asterisk
  class_logical_end = 1u << 5,  // the same without the asterisk
  class_true_false = 1u << 6,   // T, t, F, f
  class_separator = 1u << 7,    // blank, tab, comma
};

constexpr std::uint8_t numeric_characters = class_digit | class_sign | class_point | class_exponent;

struct CharTable {
  std::uint8_t of[256];
};

constexpr void mark(CharTable& table, const char* characters, std::uint8_t kind) {
  for (; *characters != '\0'; ++characters) table.of[static_cast<unsigned char>(*characters)] |= kind;
}

constexpr CharTable make_char_table() {
  CharTable table{};
  mark(table, "0123456789", class_digit);
  mark(table, "+-", class_sign);
  mark(table, ".", class_point);
  mark(table, "DEQdeq", class_exponent);
  mark(table, " \t,/)*", class_numeric_end);
  mark(table, " \t,/)", class_logical_end);
  mark(table, "TtFf", class_true_false);
  mark(table, " \t,", class_separator);
  return table;
}

constexpr CharTable char_table = make_char_table();

inline std::uint8_t class_of(char c) { return char_table.of[static_cast<unsigned char>(c)]; }

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

using numeric_text::nonzero_bytes;

// The first character in [p, end) that is neither blank nor tab, or end.
// Eight characters at a time: a byte is "other" when it differs from both ' '
// and '\t'.
inline char* first_non_blank(char* p, const char* end) {
  constexpr std::uint64_t blanks = 0x2020202020202020ull;
  constexpr std::uint64_t tabs = 0x0909090909090909ull;
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    std::uint64_t other = nonzero_bytes(word ^ blanks) & nonzero_bytes(word ^ tabs);
    if (other != 0) {
      int bit = std::endian::native == std::endian::little ? std::countr_zero(other) : std::countl_zero(other);
      return p + bit / 8;
    }
    p += 8;
  }
  while (p != end && is_blank(*p)) ++p;
  return p;
}

}  // namespace free_format
