#pragma once
// The table of powers of five that the fast rounding of the real conversions
// multiplies by, built at compile time from exact big integers.
#include <cstdint>

#include "numeric_text/big_integer.hpp"

namespace numeric_text {

// Powers of five as 128-bit significands: entry q holds floor(5^q * 2^-b) with
// b chosen so that the entry lies in [2^127, 2^128); b is floor(log2 5^q) - 127.
// Exact for 0 <= q <= 55, below the true value by less than one unit otherwise.
// The range covers every decimal exponent of a 19-digit head that passes the
// 8-byte magnitude test (-323 - 19 to 309 - 1).

struct Pow5Entry {
  std::uint64_t high;
  std::uint64_t low;
};

inline constexpr int pow5_min_q = -342;
inline constexpr int pow5_max_q = 308;

struct Pow5Table {
  Pow5Entry entry[pow5_max_q - pow5_min_q + 1];
};

// The leading 128 bits of n, which has at least 128.
constexpr Pow5Entry leading_128_bits(const BigNum& n) {
  const int length = big_bit_length(n);
  Pow5Entry e{};
  for (int bit = 0; bit < 128; ++bit) {
    if (!big_bit(n, length - 128 + bit)) continue;
    if (bit >= 64) e.high |= std::uint64_t{1} << (bit - 64);
    else e.low |= std::uint64_t{1} << bit;
  }
  return e;
}

constexpr Pow5Table build_pow5_table() {
  Pow5Table table{};
  BigNum power = big_from(1);
  for (int q = 0; q <= pow5_max_q; ++q) {
    if (q > 0) big_mul_small(power, 5);
    BigNum widened = power;
    if (big_bit_length(widened) < 128) big_shl(widened, 128 - big_bit_length(widened));
    table.entry[q - pow5_min_q] = leading_128_bits(widened);
  }
  // Negative exponents: floor(2^(127 + L) / 5^n), L the bit length of 5^n,
  // is the leading 128 bits of floor(2^1023 / 5^n), as 2^1023 has enough bits
  // beyond those; and dividing by 5 n times in turn floors like dividing by 5^n.
  BigNum reciprocal = big_from(1);
  big_shl(reciprocal, 1023);
  for (int n = 1; n <= -pow5_min_q; ++n) {
    big_div_small(reciprocal, 5);
    table.entry[-n - pow5_min_q] = leading_128_bits(reciprocal);
  }
  return table;
}

inline constexpr Pow5Table pow5_table = build_pow5_table();

// floor(log2 5^q) for the table's range; 152170 / 2^16 is just above log2 5.
constexpr int floor_log2_pow5(int q) { return (q * 152170) >> 16; }

constexpr bool floor_log2_pow5_holds() {
  BigNum power = big_from(1);
  for (int q = 0; q <= -pow5_min_q; ++q) {
    if (q > 0) big_mul_small(power, 5);
    const int length = big_bit_length(power);
    if (q <= pow5_max_q && floor_log2_pow5(q) != length - 1) return false;
    if (q > 0 && floor_log2_pow5(-q) != -length) return false;
  }
  return true;
}

static_assert(floor_log2_pow5_holds());
static_assert(pow5_table.entry[-pow5_min_q].high == std::uint64_t{1} << 63 && pow5_table.entry[-pow5_min_q].low == 0);
static_assert(pow5_table.entry[1 - pow5_min_q].high == std::uint64_t{5} << 61);
static_assert(pow5_table.entry[-1 - pow5_min_q].high == 0xCCCCCCCCCCCCCCCCu &&
              pow5_table.entry[-1 - pow5_min_q].low == 0xCCCCCCCCCCCCCCCCu);

}  // namespace numeric_text
