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

// The eight bytes at p are all digits (with BlanksAreZeros, digits or
// blanks). Reads eight bytes at p.
template <bool BlanksAreZeros>
inline bool eight_digits(const unsigned char* p) {
  std::uint64_t word = load_word(p);
  if constexpr (BlanksAreZeros) word = blanks_as_zeros(word);
  return non_digit_bytes(word) == 0;
}

}  // namespace numeric_text
