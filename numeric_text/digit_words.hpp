#pragma once
// Digits by byte-parallel operations: the one byte-parallel digit helper of
// the number scan. SSE2 where the build has it (every x86-64 CPU, and the
// 32-bit Windows build, made with -msse2), plain 64-bit integer arithmetic
// elsewhere; both are exact integer steps, so every build gives the same
// values.
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Sixteen 0xFF bytes, then sixteen zero bytes: the bytes at 16 - n keep the
// first n bytes of what they are and-ed with.
inline constexpr unsigned char first_bytes_kept[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                       0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// One bit per byte of the sixteen bytes at p that is not a digit (bit i for
// p[i]), and every bit from 16 up, so that a count of trailing zeros always
// finds a non-digit. Reads sixteen bytes at p.
inline std::uint32_t non_digit_marks(const unsigned char* p) {
#if defined(__SSE2__)
  const __m128i above = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8('0'));
  const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(above, _mm_set1_epi8(9)), above);
  return ~static_cast<std::uint32_t>(_mm_movemask_epi8(digit)) | 0xFFFF0000u;
#else
  // The high bit of byte k moved to bit 56 + k by one multiply: the partial
  // products all fall on distinct bits, so none carries.
  constexpr std::uint64_t gather = 0x0102040810204080ull;
  const std::uint64_t low = ((non_digit_bytes(load_word(p)) >> 7) * gather) >> 56;
  const std::uint64_t high = ((non_digit_bytes(load_word(p + 8)) >> 7) * gather) >> 56;
  return static_cast<std::uint32_t>(low | (high << 8)) | 0xFFFF0000u;
#endif
}

#if !defined(__SSE2__)
// Eight digit values (0 to 9, the first in the lowest byte) as one number:
// pairs, then fours, then the eight, by multiplies.
inline std::uint64_t eight_digit_value(std::uint64_t digits) {
  digits = digits * 10 + (digits >> 8);  // pairs in the even bytes
  digits = ((digits & 0x000000FF000000FFull) * (100 + (1000000ull << 32)) +
            ((digits >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32))) >>
           32;
  return digits & 0xFFFFFFFFu;
}
#endif

#if defined(__SSE2__)
// Each pair of byte values (the first in the lower byte) as ten times the
// first plus the second, in sixteen bits.
inline __m128i digit_pairs(__m128i values) {
  return _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(values, _mm_set1_epi16(0xFF)), _mm_set1_epi16(10)),
                       _mm_srli_epi16(values, 8));
}
#endif

// The E edit's form of a 4-byte real without its sign, the one most raw
// data files hold: a digit, a point, six digits, E or e, + or -, two digits,
// and then no digit. true with its seven mantissa digits as one number and
// its exponent's two digits (the sign is at p[9]). Reads sixteen bytes at p.
// Without SSE2, always false: the general steps take the form as well.
inline bool e_edit_parts(const unsigned char* p, std::uint32_t* mantissa, std::uint32_t* exponent) {
#if defined(__SSE2__)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // E folded into e by its 0x20 bit; each byte's distance above what its
  // place holds at the least, unsigned, so that a byte below it lies far
  // above: the digits' values, 0 at the point and the letter. At the sign,
  // + and - lie 0 and 2 above +, and the 2 is dropped (a comma, between
  // them, stays 1). After the text, a digit lies 246 to 255 above the byte
  // after 9, every other byte below that.
  const __m128i folded = _mm_or_si128(v, _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0, 0, 0, 0, 0, 0, 0));
  const __m128i above = _mm_and_si128(
      _mm_sub_epi8(folded, _mm_setr_epi8('0', '.', '0', '0', '0', '0', '0', '0', 'e', '+', '0', '0', '9' + 1, 0, 0, 0)),
      _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, ~2, -1, -1, -1, -1, -1, -1));
  const __m128i most = _mm_setr_epi8(9, 0, 9, 9, 9, 9, 9, 9, 0, 0, 9, 9, -11, -1, -1, -1);
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(above, most), above)) != 0xFFFF) return false;
  // Pairs of bytes as ten times the first plus the second: 10 d (the point
  // is 0), dd, dd, dd, the sign's distance, the exponent's dd and the bytes
  // after the text; then d.dd and dddd by a multiply-add, then the mantissa;
  // the sign and the bytes after the text weigh 0.
  const __m128i pairs = digit_pairs(above);
  const __m128i groups = _mm_madd_epi16(pairs, _mm_setr_epi16(10, 1, 100, 1, 0, 1, 0, 0));
  const __m128i whole = _mm_madd_epi16(_mm_packs_epi32(groups, groups), _mm_setr_epi16(10000, 1, 1, 0, 0, 0, 0, 0));
  *mantissa = static_cast<std::uint32_t>(_mm_cvtsi128_si32(whole));
  *exponent = static_cast<std::uint32_t>(_mm_extract_epi16(whole, 2));
  return true;
#else
  (void)p;
  (void)mantissa;
  (void)exponent;
  return false;
#endif
}

// Sixteen bytes 0x0F, then sixteen zero bytes: the bytes at 16 - n keep the
// digit values of the first n characters they are and-ed with.
inline constexpr unsigned char first_digit_values_kept[32] = {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F,
                                                              0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F};

// 5^-k modulo 2^64, k = 0 to 15 (5 is odd, so it has an inverse): a
// multiple of 5^k times it is the exact quotient.
constexpr std::uint64_t inverse_of_five() {
  std::uint64_t x = 5;  // right in 3 bits; each step doubles them
  for (int i = 0; i < 5; ++i) x *= 2 - 5 * x;
  return x;
}

struct InversePowersOfFive {
  std::uint64_t of[16];
};

constexpr InversePowersOfFive make_inverse_powers_of_five() {
  InversePowersOfFive table{};
  table.of[0] = 1;
  for (int k = 1; k < 16; ++k) table.of[k] = table.of[k - 1] * inverse_of_five();
  return table;
}

inline constexpr InversePowersOfFive inverse_powers_of_five = make_inverse_powers_of_five();
static_assert(inverse_powers_of_five.of[15] * 30517578125ull == 1);  // 5^15

// The value of the digits among the sixteen bytes at p, digits of them in
// all (1 to 15), with one point at p[point] left out when point < 16: the
// digits are p[0 .. point) and p[point + 1 ..]. Reads seventeen bytes at p;
// no branch, as widths vary from value to value.
inline std::uint64_t sixteen_digits_value(const unsigned char* p, unsigned point, unsigned digits) {
#if defined(__SSE2__)
  // The bytes from the point on move down by one, and only the digits' own
  // bytes are kept: as sixteen digits, they read as the value times
  // 10^(16 - digits), which 2^(16 - digits) and then the inverse of
  // 5^(16 - digits) divide exactly. No shift by a varying count of bytes,
  // which SSE2 does not have.
  const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first_bytes_kept + 16 - point));
  const __m128i merged = _mm_or_si128(_mm_and_si128(keep, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                                      _mm_andnot_si128(keep, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1))));
  const __m128i values = _mm_and_si128(
      merged, _mm_loadu_si128(reinterpret_cast<const __m128i*>(first_digit_values_kept + 16 - digits)));
  // Pairs as ten times the first plus the second, then fours and eights by
  // multiply-adds.
  const __m128i pairs = digit_pairs(values);
  const __m128i fours = _mm_madd_epi16(pairs, _mm_setr_epi16(100, 1, 100, 1, 100, 1, 100, 1));
  const __m128i eights = _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_setr_epi16(10000, 1, 10000, 1, 0, 0, 0, 0));
  const auto first_value = static_cast<std::uint32_t>(_mm_cvtsi128_si32(eights));
  const auto rest_value = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(eights, 4)));
  const std::uint64_t scaled = std::uint64_t{first_value} * 100000000u + rest_value;
  const unsigned zeros = 16 - digits;
  return (scaled >> zeros) * inverse_powers_of_five.of[zeros];
#else
  // The first eight digits and the rest are each moved to the top of eight
  // bytes, where they read as eight digits with zeros before them.
  const unsigned first = digits < 8 ? digits : 8;
  const unsigned rest = digits - first;
  // The bytes from the point on move down by one.
  const std::uint64_t keep_low = load_word(first_bytes_kept + 16 - (point < 8 ? point : 8));
  const std::uint64_t keep_high = load_word(first_bytes_kept + 24 - (point < 8 ? 8 : point));
  constexpr std::uint64_t low_nibbles = every_byte(0x0F);
  const std::uint64_t low = ((load_word(p) & keep_low) | (load_word(p + 1) & ~keep_low)) & low_nibbles;
  const std::uint64_t high = ((load_word(p + 8) & keep_high) | (load_word(p + 9) & ~keep_high)) & low_nibbles;
  const std::uint64_t rest_kept = high & load_word(first_bytes_kept + 16 - rest);
  return eight_digit_value(low << (8 * (8 - first))) * integer_powers_of_ten[rest] +
         eight_digit_value(rest_kept << ((8 * (8 - rest)) & 63));
#endif
}

}  // namespace numeric_text
