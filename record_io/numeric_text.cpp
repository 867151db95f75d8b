// Conversions of value texts into integers, logical values and IEEE reals.
//
// The real conversions give the nearest 4-byte or 8-byte real to the exact
// decimal value of the text (its first 27 significant digits, later ones read
// as zeros), ties to even, subnormals included. Three ways to get there, the
// cheapest first:
//   1. both the digits and the power of ten are exact in the target type, so
//      one multiplication or division rounds correctly;
//   2. the digits times a 128-bit approximation of the power of five; the
//      error of that product is bounded, so unless the product lies next to a
//      point halfway between two reals it tells the rounding;
//   3. otherwise an exact quotient of big integers.
#include "record_io/numeric_text.hpp"

#include <bit>
#include <cfloat>
#include <cstdint>

#include "record_io/powers_of_ten.hpp"
#include "record_io/wide_multiply.hpp"

namespace {

// ----------------------------------------------------------------------------
// Big unsigned integers of fixed capacity, for the exact path and for building
// the table of powers of five at compile time.

// The largest number met is 2^1023, in building the table; the exact path
// stays below 2^870 (see exact_real_bits).
constexpr int kBigLimbs = 32;

struct BigNum {
  int size;                          // limbs in use, the highest nonzero
  std::uint32_t limb[kBigLimbs];     // least significant first
};

constexpr BigNum big_from(std::uint64_t value) {
  BigNum n{};
  n.limb[0] = static_cast<std::uint32_t>(value);
  n.limb[1] = static_cast<std::uint32_t>(value >> 32);
  n.size = (value >> 32) != 0 ? 2 : (value != 0 ? 1 : 0);
  return n;
}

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
  if (carry != 0) n.limb[n.size++] = static_cast<std::uint32_t>(carry);
}

constexpr std::uint32_t kSmallPow5[14] = {1,       5,        25,        125,       625,
                                          3125,    15625,    78125,     390625,    1953125,
                                          9765625, 48828125, 244140625, 1220703125};

constexpr void big_mul_pow5(BigNum& n, int exponent) {
  for (; exponent >= 13; exponent -= 13) big_mul_small(n, kSmallPow5[13]);
  if (exponent > 0) big_mul_small(n, kSmallPow5[exponent]);
}

constexpr void big_shl(BigNum& n, int bits) {
  if (n.size == 0 || bits == 0) return;
  const int limbs = bits / 32;
  const int rest = bits % 32;
  if (rest == 0) {
    for (int i = n.size - 1; i >= 0; --i) n.limb[i + limbs] = n.limb[i];
  } else {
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
    if (n.limb[n.size - 1] == 0) --n.size;
  }
}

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
    const std::uint64_t subtrahend = static_cast<std::uint64_t>(i < b.size ? b.limb[i] : 0) + borrow;
    borrow = a.limb[i] < subtrahend ? 1 : 0;
    a.limb[i] = static_cast<std::uint32_t>(a.limb[i] - subtrahend);
  }
  while (a.size > 0 && a.limb[a.size - 1] == 0) --a.size;
}

constexpr int big_bit_length(const BigNum& n) {
  return n.size == 0 ? 0 : 32 * n.size - std::countl_zero(n.limb[n.size - 1]);
}

constexpr bool big_bit(const BigNum& n, int index) {
  return index >= 0 && index < 32 * n.size && ((n.limb[index / 32] >> (index % 32)) & 1) != 0;
}

// ----------------------------------------------------------------------------
// Powers of five as 128-bit significands: entry q holds floor(5^q * 2^-b) with
// b chosen so that the entry lies in [2^127, 2^128); b is floor(log2 5^q) - 127.
// Exact for 0 <= q <= 55, below the true value by less than one unit otherwise.
// The range covers every decimal exponent of a 19-digit head that passes the
// 8-byte magnitude test (-323 - 19 to 309 - 1).

struct Pow5Entry {
  std::uint64_t high;
  std::uint64_t low;
};

constexpr int kPow5MinQ = -342;
constexpr int kPow5MaxQ = 308;

struct Pow5Table {
  Pow5Entry entry[kPow5MaxQ - kPow5MinQ + 1];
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
  for (int q = 0; q <= kPow5MaxQ; ++q) {
    if (q > 0) big_mul_small(power, 5);
    BigNum widened = power;
    if (big_bit_length(widened) < 128) big_shl(widened, 128 - big_bit_length(widened));
    table.entry[q - kPow5MinQ] = leading_128_bits(widened);
  }
  // Negative exponents: floor(2^(127 + L) / 5^n), L the bit length of 5^n,
  // is the leading 128 bits of floor(2^1023 / 5^n), as 2^1023 has enough bits
  // beyond those; and dividing by 5 n times in turn floors like dividing by 5^n.
  BigNum reciprocal = big_from(1);
  big_shl(reciprocal, 1023);
  for (int n = 1; n <= -kPow5MinQ; ++n) {
    big_div_small(reciprocal, 5);
    table.entry[-n - kPow5MinQ] = leading_128_bits(reciprocal);
  }
  return table;
}

constexpr Pow5Table kPow5 = build_pow5_table();

// floor(log2 5^q) for the table's range; 152170 / 2^16 is just above log2 5.
constexpr int floor_log2_pow5(int q) { return (q * 152170) >> 16; }

constexpr bool floor_log2_pow5_holds() {
  BigNum power = big_from(1);
  for (int q = 0; q <= -kPow5MinQ; ++q) {
    if (q > 0) big_mul_small(power, 5);
    const int length = big_bit_length(power);
    if (q <= kPow5MaxQ && floor_log2_pow5(q) != length - 1) return false;
    if (q > 0 && floor_log2_pow5(-q) != -length) return false;
  }
  return true;
}

static_assert(floor_log2_pow5_holds());
static_assert(kPow5.entry[-kPow5MinQ].high == std::uint64_t{1} << 63 && kPow5.entry[-kPow5MinQ].low == 0);
static_assert(kPow5.entry[1 - kPow5MinQ].high == std::uint64_t{5} << 61);
static_assert(kPow5.entry[-1 - kPow5MinQ].high == 0xCCCCCCCCCCCCCCCCu &&
              kPow5.entry[-1 - kPow5MinQ].low == 0xCCCCCCCCCCCCCCCCu);

// ----------------------------------------------------------------------------
// The two binary formats. Results are built as bit patterns: the unit of the
// last place (ulp) exponent less the smallest one, shifted into the exponent
// field, plus the significand with its leading one; a carry out of the
// significand then moves into the exponent field by itself.

struct SingleFormat {
  using Value = float;
  using Bits = std::uint32_t;
  static constexpr int precision = 24;
  static constexpr int min_ulp_exponent = -149;
  static constexpr std::uint64_t infinity_bits = 0x7F800000u;
  static constexpr Bits sign_bit = 0x80000000u;
  static constexpr int min_magnitude = -45;
  static constexpr int max_magnitude = 39;
  // Digits and power of ten that are both exact in the format.
  static constexpr std::uint64_t max_exact_digits = std::uint64_t{1} << 24;
  static constexpr int max_exact_pow10 = max_exact_float_power_of_ten;
};

struct DoubleFormat {
  using Value = double;
  using Bits = std::uint64_t;
  static constexpr int precision = 53;
  static constexpr int min_ulp_exponent = -1074;
  static constexpr std::uint64_t infinity_bits = 0x7FF0000000000000u;
  static constexpr Bits sign_bit = 0x8000000000000000u;
  static constexpr int min_magnitude = -323;
  static constexpr int max_magnitude = 309;
  static constexpr std::uint64_t max_exact_digits = std::uint64_t{1} << 53;
  static constexpr int max_exact_pow10 = max_exact_double_power_of_ten;
};

// One IEEE operation on exact operands rounds correctly. For 4-byte reals this
// holds also where the operation is carried out in a wider format (double
// rounding through at least 50 bits is harmless for one operation); 8-byte
// reals need the operation done in 8-byte arithmetic itself.
inline std::uint64_t exact_operation_bits(SingleFormat, std::uint64_t digits, int q) {
  const float d = static_cast<float>(static_cast<std::uint32_t>(digits));
  const float value = q >= 0 ? d * exact_float_powers_of_ten[q] : d / exact_float_powers_of_ten[-q];
  return std::bit_cast<std::uint32_t>(value);
}

inline std::uint64_t exact_operation_bits(DoubleFormat, std::uint64_t digits, int q) {
  const double d = static_cast<double>(digits);
  const double value = q >= 0 ? d * exact_double_powers_of_ten[q] : d / exact_double_powers_of_ten[-q];
  return std::bit_cast<std::uint64_t>(value);
}

template <class Format>
constexpr bool exact_operations_usable() {
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0
  return true;
#else
  return Format::precision == 24;
#endif
}

struct Rounding {
  bool decided;
  std::uint64_t bits;  // magnitude; infinity_bits when it overflows
};

template <class Format>
constexpr std::uint64_t encode(int ulp_exponent, std::uint64_t significand) {
  const std::uint64_t bits =
      (static_cast<std::uint64_t>(ulp_exponent - Format::min_ulp_exponent) << (Format::precision - 1)) +
      significand;
  return bits < Format::infinity_bits ? bits : Format::infinity_bits;
}

// The value is U * 2^binary_exponent, U in [2^62, 2^64), known as an integer
// part and what may lie beyond it: U is in [integer + F, integer + F + eps)
// with 0 <= F < 1; `may_be_integer` when F may be 0 (U may equal the integer),
// `may_reach_next` when F + eps may exceed 1. Rounding is decided unless U may
// lie on or across a point halfway between two neighbouring reals.
template <class Format>
Rounding round_approximation(std::uint64_t integer, bool may_be_integer, bool may_reach_next,
                             int binary_exponent) {
  const int top = 62 + static_cast<int>(integer >> 63);
  int ulp_exponent = top + binary_exponent - (Format::precision - 1);
  if (ulp_exponent < Format::min_ulp_exponent) ulp_exponent = Format::min_ulp_exponent;
  const int shift = ulp_exponent - binary_exponent;
  if (shift >= 64) return Rounding{false, 0};  // deep in the subnormals: exact path
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  const std::uint64_t rest = integer & ((half << 1) - 1);
  // Below a halfway point by less than one unit, or on it: the part not known
  // could carry U onto or across it.
  if ((rest == half - 1 && may_reach_next) || (rest == half && may_be_integer)) return Rounding{false, 0};
  const std::uint64_t significand = (integer >> shift) + (rest >= half ? 1 : 0);
  return Rounding{true, encode<Format>(ulp_exponent, significand)};
}

// Rounds digits * 10^q, digits nonzero, with the 128-bit power of five.
template <class Format>
Rounding round_by_pow5(std::uint64_t digits, int q) {
  const int leading_zeros = std::countl_zero(digits);
  const std::uint64_t w = digits << leading_zeros;
  const Pow5Entry& t = kPow5.entry[q - kPow5MinQ];
  // value = (w * T / 2^128) * 2^binary_exponent, where T is the exact
  // significand of 5^q that the table entry approximates from below.
  const int binary_exponent = floor_log2_pow5(q) + q + 1 - leading_zeros;
  // First w times the high half of the entry: the product lies below the true
  // one by less than w * 2^64, i.e. less than w / 2^64 in units of its integer.
  const Wide128 upper = multiply_64x64(w, t.high);
  Rounding r = round_approximation<Format>(upper.high, upper.low == 0,
                                           upper.low + w < upper.low, binary_exponent);
  if (r.decided) return r;
  // Then the full product: below the true one by less than w / 2^128.
  const Wide128 lower = multiply_64x64(w, t.low);
  const std::uint64_t middle = upper.low + lower.high;
  const std::uint64_t integer = upper.high + (middle < upper.low ? 1 : 0);
  return round_approximation<Format>(integer, middle == 0 && lower.low == 0,
                                     middle == ~std::uint64_t{0} && lower.low + w < lower.low,
                                     binary_exponent);
}

// Rounds (head * 10^tail_digits + tail) * 10^q exactly: the quotient of two big
// integers to a few bits more than the precision, with a sticky remainder.
// Sizes: q is in [-350, 308] and the digits are below 10^27 < 2^90, so the
// numbers stay below 2^(55 + 813) when q < 0 and below 2^(90 + 716) otherwise.
template <class Format>
std::uint64_t exact_real_bits(std::uint64_t head, std::uint32_t tail, int tail_digits, int q) {
  constexpr int quotient_bits = Format::precision + 2;
  BigNum numerator = big_from(head);
  if (tail_digits > 0) {
    // At most 8 tail digits: the factor fits 32 bits.
    big_mul_small(numerator, static_cast<std::uint32_t>(integer_powers_of_ten[tail_digits]));
    big_add_small(numerator, tail);
  }
  BigNum denominator = big_from(1);
  if (q >= 0) big_mul_pow5(numerator, q);
  else big_mul_pow5(denominator, -q);
  // value = numerator / denominator * 2^q; scale so that the quotient falls in
  // [2^(quotient_bits - 1), 2^(quotient_bits + 1)).
  const int scale = quotient_bits - (big_bit_length(numerator) - big_bit_length(denominator));
  if (scale >= 0) big_shl(numerator, scale);
  else big_shl(denominator, -scale);
  const int binary_exponent = q - scale;
  big_shl(denominator, quotient_bits);
  std::uint64_t quotient = 0;
  for (int bit = quotient_bits; bit >= 0; --bit) {
    if (big_compare(numerator, denominator) >= 0) {
      big_sub(numerator, denominator);
      quotient |= std::uint64_t{1} << bit;
    }
    big_shr1(denominator);
  }
  const bool remainder = numerator.size != 0;
  const int top = 63 - std::countl_zero(quotient);
  int ulp_exponent = top + binary_exponent - (Format::precision - 1);
  if (ulp_exponent < Format::min_ulp_exponent) ulp_exponent = Format::min_ulp_exponent;
  const int shift = ulp_exponent - binary_exponent;
  if (shift >= 64) return 0;  // far below half the smallest subnormal
  std::uint64_t significand = quotient >> shift;
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  const std::uint64_t rest = quotient & ((half << 1) - 1);
  if (rest > half || (rest == half && (remainder || (significand & 1) != 0))) ++significand;
  return encode<Format>(ulp_exponent, significand);
}

// ----------------------------------------------------------------------------
// Scanning of a real's text.

enum class RealScan : std::uint8_t { number, zero, too_large, too_small, invalid };

struct DecimalText {
  bool negative;
  bool head_inexact;        // a nonzero digit among the significant digits 20 to 27
  int tail_digits;          // significant digits 20 to 27 that are present
  int q;                    // value = head * 10^q when !head_inexact
  std::uint64_t head;       // the first significant digits, at most 19
  std::uint32_t tail;       // the significant digits 20 to 27
};

inline const unsigned char* accumulate_digits(const unsigned char* p, const unsigned char* end,
                                              std::uint64_t* value) {
  std::uint64_t v = *value;
  for (; p != end; ++p) {
    const unsigned d = static_cast<unsigned>(*p) - '0';
    if (d > 9) break;
    v = v * 10 + d;
  }
  *value = v;
  return p;
}

// '+' and '-' are 0x2B and 0x2D.
inline bool is_sign(unsigned c) { return ((c - '+') & 0xFDu) == 0; }

inline bool is_exponent_letter(unsigned c) {
  c |= 0x20;
  return c == 'e' || c == 'd' || c == 'q';
}

// Reads the text; for a number, fills everything, else only `negative` (the
// sign of the zero or infinity to give).
template <class Format>
RealScan scan_real(const char* text, std::int32_t length, DecimalText* out) {
  out->negative = false;
  if (length < 0) return RealScan::invalid;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* const end = p + length;
  while (p != end && (*p == ' ' || static_cast<unsigned>(*p - 9) <= 4)) ++p;
  // Signs are taken without a branch: they are as often there as not.
  if (p != end) {
    out->negative = *p == '-';
    p += is_sign(*p);
  }
  // From here a blank is the digit 0.
  const unsigned char* const digits_begin = p;
  const unsigned char* point = nullptr;
  for (; p != end; ++p) {
    if (*p == '0' || *p == ' ') continue;
    if (*p == '.' && point == nullptr) {
      point = p;
      continue;
    }
    break;
  }
  const unsigned char* const significant_begin = p;
  // The usual text: digits with perhaps one point among them, at most 19,
  // no blank.
  std::uint64_t head = 0;
  const unsigned char* const point_before = point;
  p = accumulate_digits(p, end, &head);
  if (p != end && *p == '.' && point == nullptr) {
    point = p;
    p = accumulate_digits(p + 1, end, &head);
  }
  int room = 19 - static_cast<int>((p - significant_begin) - (point != point_before ? 1 : 0));
  if (room < 0 || (p != end && *p == ' ')) {
    // Otherwise again from the first significant digit, a character at a
    // time, the first 19 digits into head.
    p = significant_begin;
    point = point_before;
    head = 0;
    room = 19;
    for (; p != end; ++p) {
      unsigned d = static_cast<unsigned>(*p - '0');
      if (d > 9) {
        if (*p == ' ') {
          d = 0;
        } else if (*p == '.' && point == nullptr) {
          point = p;
          continue;
        } else {
          break;
        }
      }
      head = head * 10 + d;
      if (--room == 0) {
        ++p;
        break;
      }
    }
  }
  std::uint32_t tail = 0;
  int tail_digits = 0;
  bool head_inexact = false;
  if (room == 0) {
    for (; p != end; ++p) {
      unsigned d = static_cast<unsigned>(*p - '0');
      if (d > 9) {
        if (*p == ' ') {
          d = 0;
        } else if (*p == '.' && point == nullptr) {
          point = p;
          continue;
        } else {
          break;
        }
      }
      if (tail_digits < 8) {
        tail = tail * 10 + d;
        ++tail_digits;
        head_inexact |= d != 0;
      }
    }
  }
  const unsigned char* const mantissa_end = p;

  // Exponent part: a letter and one optional sign, or a sign alone. Its value
  // matters only up to four significant digits; beyond, it may wrap.
  std::uint32_t exponent = 0;
  std::ptrdiff_t exponent_digits = 0;  // significant ones
  bool exponent_negative = false;
  if (p != end) {
    if (is_exponent_letter(*p)) {
      ++p;
      if (p != end) {
        exponent_negative = *p == '-';
        p += is_sign(*p);
      }
    } else if (is_sign(*p)) {
      exponent_negative = *p == '-';
      ++p;
    } else {
      return RealScan::invalid;
    }
    while (p != end && (*p == '0' || *p == ' ')) ++p;
    const unsigned char* const exponent_begin = p;
    for (; p != end; ++p) {
      unsigned d = static_cast<unsigned>(*p) - '0';
      if (d > 9) {
        if (*p != ' ') break;
        d = 0;
      }
      exponent = exponent * 10 + d;
    }
    if (p != end) return RealScan::invalid;
    exponent_digits = p - exponent_begin;
  }

  const std::int64_t after_point = point != nullptr ? mantissa_end - point - 1 : 0;
  const std::int64_t significant =
      (mantissa_end - significant_begin) - (point != nullptr && point >= significant_begin ? 1 : 0);
  if (significant == 0) {
    const bool any_digit = (significant_begin - digits_begin) > (point != nullptr ? 1 : 0);
    out->negative = out->negative && any_digit;
    return RealScan::zero;
  }
  if (exponent_digits > 4) return exponent_negative ? RealScan::too_small : RealScan::too_large;
  // The number as 0.d1d2... * 10^magnitude.
  const std::int64_t signed_exponent = exponent_negative ? -std::int64_t{exponent} : std::int64_t{exponent};
  const std::int64_t magnitude = signed_exponent - after_point + significant;
  if (magnitude > Format::max_magnitude) return RealScan::too_large;
  if (magnitude < Format::min_magnitude) return RealScan::too_small;
  out->head = head;
  out->tail = tail;
  out->tail_digits = tail_digits;
  out->head_inexact = head_inexact;
  out->q = static_cast<int>(magnitude) - (significant < 19 ? static_cast<int>(significant) : 19);
  return RealScan::number;
}

template <class Format>
RealCondition convert_real(const char* text, std::int32_t length, typename Format::Value* result) {
  using Bits = typename Format::Bits;
  DecimalText d;
  const RealScan scan = scan_real<Format>(text, length, &d);
  std::uint64_t bits = 0;
  if (scan == RealScan::number) {
    if (!d.head_inexact) {
      if (exact_operations_usable<Format>() && d.head <= Format::max_exact_digits &&
          d.q >= -Format::max_exact_pow10 && d.q <= Format::max_exact_pow10) {
        bits = exact_operation_bits(Format{}, d.head, d.q);
      } else {
        const Rounding r = round_by_pow5<Format>(d.head, d.q);
        bits = r.decided ? r.bits : exact_real_bits<Format>(d.head, 0, 0, d.q);
      }
    } else {
      // The value lies strictly between head and head + 1 times 10^q.
      const Rounding below = round_by_pow5<Format>(d.head, d.q);
      const Rounding above = round_by_pow5<Format>(d.head + 1, d.q);
      bits = below.decided && above.decided && below.bits == above.bits
                 ? below.bits
                 : exact_real_bits<Format>(d.head, d.tail, d.tail_digits, d.q - d.tail_digits);
    }
  } else if (scan == RealScan::too_large) {
    bits = Format::infinity_bits;
  }
  // Zero and too small leave bits at 0.
  RealCondition condition = RealCondition::none;
  if (scan == RealScan::invalid) {
    condition = RealCondition::invalid_text;
    d.negative = false;
  } else if (bits >= Format::infinity_bits) {
    condition = RealCondition::overflow;
  }
  const Bits value = static_cast<Bits>(bits) | (d.negative ? Format::sign_bit : Bits{0});
  *result = std::bit_cast<typename Format::Value>(value);
  return condition;
}

// ----------------------------------------------------------------------------
// Integers.

inline unsigned digit_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// Blanks are passed over; the overflow tests come before the multiplication
// and before the addition, so nothing wraps. Radix 10, the one in use, is
// compiled on its own: its digits need one test and its limit no division.
template <unsigned Radix>
int accumulate_unsigned(const unsigned char* p, const unsigned char* end, unsigned radix, std::uint64_t* result) {
  const std::uint64_t base = Radix != 0 ? Radix : radix;
  const std::uint64_t multiply_limit = ~std::uint64_t{0} / base;
  std::uint64_t value = 0;
  for (; p != end; ++p) {
    unsigned d = static_cast<unsigned>(*p) - '0';
    if (Radix == 10 ? d > 9 : (d = digit_value(*p)) >= base) {
      if (*p == ' ') continue;
      return cvt_bad_character;
    }
    if (value > multiply_limit) return cvt_out_of_range;
    value *= base;
    if (d > ~std::uint64_t{0} - value) return cvt_out_of_range;
    value += d;
  }
  *result = value;
  return cvt_ok;
}

}  // namespace

int cvt_text_to_unsigned64(const char* text, std::int32_t length, int radix, std::uint64_t* result) {
  *result = 0;
  if (length < 0) return cvt_negative_length;
  if (radix < 2 || radix > 36) return cvt_bad_character;
  const unsigned char* const p = reinterpret_cast<const unsigned char*>(text);
  return radix == 10 ? accumulate_unsigned<10>(p, p + length, 10, result)
                     : accumulate_unsigned<0>(p, p + length, static_cast<unsigned>(radix), result);
}

int cvt_text_to_integer64(const char* text, std::int32_t length, std::int64_t* result) {
  *result = 0;
  if (length < 0) return cvt_negative_length;
  std::int32_t i = 0;
  while (i < length && text[i] == ' ') ++i;
  if (i < length && text[i] == '\t') return cvt_bad_character;
  if (i == length) return cvt_ok;
  bool negative = false;
  if (text[i] == '-' || text[i] == '+') {
    negative = text[i] == '-';
    ++i;
  }
  std::uint64_t magnitude = 0;
  const int status = cvt_text_to_unsigned64(text + i, length - i, 10, &magnitude);
  if (status != cvt_ok) return status;
  constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;
  if (magnitude >= kSignBit) {
    if (!negative || magnitude != kSignBit) return cvt_out_of_range;
    *result = INT64_MIN;
    return cvt_ok;
  }
  const std::int64_t value = static_cast<std::int64_t>(magnitude);
  *result = negative ? -value : value;
  return cvt_ok;
}

int cvt_text_to_integer(const char* text, std::int32_t length, std::int32_t* result) {
  std::int64_t wide = 0;
  *result = 0;
  const int status = cvt_text_to_integer64(text, length, &wide);
  if (status != cvt_ok) return status;
  if (wide < INT32_MIN || wide > INT32_MAX) return cvt_out_of_range;
  *result = static_cast<std::int32_t>(wide);
  return cvt_ok;
}

int cvt_text_to_boolean(const char* text, std::int32_t length, std::int32_t* result) {
  *result = 0;
  if (length < 0) return cvt_negative_length;
  std::int32_t i = 0;
  while (i < length && text[i] == ' ') ++i;
  if (i == length) return cvt_ok;
  if (text[i] == '.') {
    ++i;
    if (i == length) return cvt_invalid;
  }
  switch (text[i]) {
    case 'T':
    case 't':
      *result = -1;
      return cvt_ok;
    case 'F':
    case 'f':
      return cvt_ok;
    default:
      return cvt_invalid;
  }
}

RealCondition cvtas_a_to_s(const char* text, std::int32_t length, float* result) {
  return convert_real<SingleFormat>(text, length, result);
}

RealCondition cvtas_a_to_t(const char* text, std::int32_t length, double* result) {
  return convert_real<DoubleFormat>(text, length, result);
}

int cvt_text_to_ieee_s(const char* text, std::int32_t length, float* result) {
  if (length == 0) {
    *result = 0.0f;
    return cvt_ok;
  }
  return cvtas_a_to_s(text, length, result) == RealCondition::none ? cvt_ok : cvt_invalid;
}

int cvt_text_to_ieee_t(const char* text, std::int32_t length, double* result) {
  if (length == 0) {
    *result = 0.0;
    return cvt_ok;
  }
  return cvtas_a_to_t(text, length, result) == RealCondition::none ? cvt_ok : cvt_invalid;
}
