/*
 * Does unsigned arithmetic in place on arrays of 32-bit limbs, carrying between limbs through
 * 64-bit intermediates. The functions share one rule: size ends at the highest nonzero limb, and
 * zero has size 0. Comparison and bit length rely on it, so whatever shortens a number also lowers
 * size. Callers keep results below 2^1024, as no function tests for room.
 */
#pragma once
// Big unsigned integers of fixed capacity: the exact path of the real
// conversions computes with them, and the table of powers of five is built
// with them at compile time.
#include <bit>
#include <cstdint>

namespace numeric_text {

// The largest number met is 2^1023, in building the table; the exact path
// stays below 2^870 (see exact_real_bits).
inline constexpr int big_limbs = 32;

// Limbs from size upward hold no part of the value and may keep old contents.
struct BigNum {
  int size;                          // limbs in use, the highest nonzero
  std::uint32_t limb[big_limbs];      // least significant first
};

constexpr BigNum big_from(std::uint64_t value) {
  BigNum n{};
  n.limb[0] = static_cast<std::uint32_t>(value);
  n.limb[1] = static_cast<std::uint32_t>(value >> 32);
  n.size = (value >> 32) != 0 ? 2 : (value != 0 ? 1 : 0);
  return n;
}

// The factor must not be 0, which would leave size counting zero limbs. The product plus carry
// stays below 2^64.
constexpr void big_mul_small(BigNum& n, std::uint32_t factor) {
  std::uint64_t carry = 0;
  for (int i = 0; i < n.size; ++i) {
    const std::uint64_t product = static_cast<std::uint64_t>(n.limb[i]) * factor + carry;
    n.limb[i] = static_cast<std::uint32_t>(product);
    carry = product >> 32;
  }
  if (carry != 0) n.limb[n.size++] = static_cast<std::uint32_t>(carry);
}

constexpr void big_add_small(BigNum& n, std::uint32_t addend) {
  std::uint64_t carry = addend;
  for (int i = 0; carry != 0 && i < n.size; ++i) {
    const std::uint64_t sum = n.limb[i] + carry;
    n.limb[i] = static_cast<std::uint32_t>(sum);
    carry = sum >> 32;
  }
  // A zero n skips the loop, so the addend becomes its first limb here.
  if (carry != 0) n.limb[n.size++] = static_cast<std::uint32_t>(carry);
}

// 5^k for k = 0 to 13; 5^13 is the largest power of five in 32 bits.
inline constexpr std::uint32_t small_powers_of_five[14] = {1,       5,        25,        125,       625,
                                                           3125,    15625,    78125,     390625,    1953125,
                                                           9765625, 48828125, 244140625, 1220703125};

// Exponent 30 multiplies by 5^13 twice, then by 5^4 = 625.
constexpr void big_mul_pow5(BigNum& n, int exponent) {
  for (; exponent >= 13; exponent -= 13) big_mul_small(n, small_powers_of_five[13]);
  if (exponent > 0) big_mul_small(n, small_powers_of_five[exponent]);
}

constexpr void big_shl(BigNum& n, int bits) {
  if (n.size == 0 || bits == 0) return;
  const int limbs = bits / 32;
  const int rest = bits % 32;
  // Whole-limb shifts are apart because a 32-bit limb must not be shifted right by 32. Both loops
  // run from the top down, so no limb is overwritten before it is read.
  if (rest == 0) {
    for (int i = n.size - 1; i >= 0; --i) n.limb[i + limbs] = n.limb[i];
  } else {
    // The bits leaving the top limb; size grows by an extra limb only if some are set.
    const std::uint32_t spill = n.limb[n.size - 1] >> (32 - rest);
    if (spill != 0) n.limb[n.size + limbs] = spill;
    for (int i = n.size - 1; i > 0; --i)
      n.limb[i + limbs] = (n.limb[i] << rest) | (n.limb[i - 1] >> (32 - rest));
    n.limb[limbs] = n.limb[0] << rest;
    if (spill != 0) ++n.size;
  }
  for (int i = 0; i < limbs; ++i) n.limb[i] = 0;
  n.size += limbs;
}

constexpr void big_shr1(BigNum& n) {
  for (int i = 0; i + 1 < n.size; ++i) n.limb[i] = (n.limb[i] >> 1) | (n.limb[i + 1] << 31);
  if (n.size > 0) {
    n.limb[n.size - 1] >>= 1;
    // One test is enough: a top limb of 1 passes its bit to the limb below, which is then nonzero.
    if (n.limb[n.size - 1] == 0) --n.size;
  }
}

// Long division from the top limb, rounding down. The remainder stays below the divisor, so each
// quotient fits 32 bits.
constexpr void big_div_small(BigNum& n, std::uint32_t divisor) {
  std::uint64_t remainder = 0;
  for (int i = n.size - 1; i >= 0; --i) {
    const std::uint64_t current = (remainder << 32) | n.limb[i];
    n.limb[i] = static_cast<std::uint32_t>(current / divisor);
    remainder = current % divisor;
  }
  while (n.size > 0 && n.limb[n.size - 1] == 0) --n.size;
}

constexpr int big_compare(const BigNum& a, const BigNum& b) {
  if (a.size != b.size) return a.size < b.size ? -1 : 1;
  for (int i = a.size - 1; i >= 0; --i)
    if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i] ? -1 : 1;
  return 0;
}

// a -= b, where a >= b.
constexpr void big_sub(BigNum& a, const BigNum& b) {
  std::uint32_t borrow = 0;
  for (int i = 0; i < a.size; ++i) {
    // 64 bits wide, since a limb of 0xFFFFFFFF plus the borrow is 2^32.
    const std::uint64_t subtrahend = static_cast<std::uint64_t>(i < b.size ? b.limb[i] : 0) + borrow;
    borrow = a.limb[i] < subtrahend ? 1 : 0;
    a.limb[i] = static_cast<std::uint32_t>(a.limb[i] - subtrahend);
  }
  while (a.size > 0 && a.limb[a.size - 1] == 0) --a.size;
}

// For 2^32, size 2 and 31 leading zeros give 64 - 31 = 33.
constexpr int big_bit_length(const BigNum& n) {
  return n.size == 0 ? 0 : 32 * n.size - std::countl_zero(n.limb[n.size - 1]);
}

// An index outside the number, negative ones included, reads as a 0 bit.
constexpr bool big_bit(const BigNum& n, int index) {
  return index >= 0 && index < 32 * n.size && ((n.limb[index / 32] >> (index % 32)) & 1) != 0;
}

}  // namespace numeric_text
