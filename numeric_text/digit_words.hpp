#pragma once
// Digits eight at a time by word operations: the one byte-parallel digit
// helper of the number scan. Plain 64-bit integer arithmetic, so every build
// (x86-64, 32-bit Windows, ARM) runs the same steps and gives the same values.
#include <bit>
#include <cstdint>
#include <cstring>

#include "numeric_text/powers_of_ten.hpp"

namespace numeric_text {

inline constexpr std::uint64_t every_byte(std::uint8_t b) { return 0x0101010101010101ull * b; }

// High bit of each byte of word that is not zero; exact, no carry between bytes.
inline std::uint64_t nonzero_bytes(std::uint64_t word) {
  constexpr std::uint64_t low7 = every_byte(0x7F);
  return (((word & low7) + low7) | word) & ~low7;
}

// The eight bytes at p, the first in the lowest byte.
inline std::uint64_t load_word(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// The bytes of [p, p + count), count below 8, the first in the lowest byte;
// the missing bytes are zero (no digit).
inline std::uint64_t load_short_word(const unsigned char* p, std::ptrdiff_t count) {
  std::uint64_t word = 0;
  for (std::ptrdiff_t i = 0; i < count; ++i) word |= std::uint64_t{p[i]} << (8 * i);
  return word;
}

// Blanks read as the digit 0: 0x20 becomes 0x30.
inline std::uint64_t blanks_as_zeros(std::uint64_t word) {
  const std::uint64_t blank = ~nonzero_bytes(word ^ every_byte(' ')) & every_byte(0x80);
  return word | (blank >> 3);
}

// The high bit of every byte of word that is not a digit.
inline std::uint64_t non_digit_bytes(std::uint64_t word) {
  const std::uint64_t high = (word & every_byte(0xF0)) ^ every_byte(0x30);
  const std::uint64_t over = ((word & every_byte(0x0F)) + every_byte(0x06)) & every_byte(0xF0);
  return nonzero_bytes(high | over);
}

// Eight digit values (0 to 9, first digit in the lowest byte) combined into
// their number: pairs, fours, then the eight, by three multiplies.
inline std::uint32_t combine_eight_digits(std::uint64_t digits) {
  digits = digits * 10 + (digits >> 8);
  digits = (((digits & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
            (((digits >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
           32;
  return static_cast<std::uint32_t>(digits);
}

// The digits of a word, up to eight and never more than room: their count,
// and their number in *value. Padded: the eight bytes at p may be read
// whatever room is (a record buffer's slack); otherwise only room bytes.
template <bool Padded, bool BlanksAreZeros>
inline unsigned digit_run(const unsigned char* p, std::ptrdiff_t room, std::uint32_t* value) {
  std::uint64_t word = Padded || room >= 8 ? load_word(p) : load_short_word(p, room);
  if constexpr (BlanksAreZeros) word = blanks_as_zeros(word);
  const std::uint64_t other = non_digit_bytes(word);
  unsigned n = other != 0 ? static_cast<unsigned>(std::countr_zero(other)) / 8 : 8u;
  if (static_cast<std::ptrdiff_t>(n) > room) n = static_cast<unsigned>(room);
  // The digits moved to the top of the word read as eight digits with
  // leading zeros; a shift by 64 is not defined, so no digit is a case.
  *value = n == 0 ? 0u : combine_eight_digits((word & every_byte(0x0F)) << (8 * (8 - n)));
  return n;
}

}  // namespace numeric_text
