// Every text-to-number conversion against an exact oracle of the conversion
// rules. The oracle for reals normalises the text to significant digits and
// a decimal exponent by the rules (blanks as zeros after the first
// character, the 27-digit cut, the exponent forms and the four-digit
// exponent limit) and leaves the rounding to the C library's correctly
// rounded strtof/strtod, whose overflow and zero points are the conversion's
// thresholds (2^128 - 2^103 and 2^-150 for 4-byte reals).
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "fuzz_support.hpp"
#include "numeric_text/numeric_text.hpp"

namespace {

// ---------------------------------------------------------------- integers

struct Unsigned {
  int status;
  std::uint64_t value;
};

// Blanks are skipped wherever they stand, so "1 2" is 12, and an empty or all-blank text is a
// valid 0. The first fault from the left decides the status, and each failure carries the value 0.
// Works for radix 2 to 36, letters of either case being the digits from 10 up.
Unsigned oracle_unsigned64(const char* t, std::int32_t n, int radix) {
  if (n < 0) return {cvt_negative_length, 0};
  std::uint64_t value = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    const char c = t[i];
    if (c == ' ') continue;
    // 99 is above every radix used, so a character that is no digit or letter fails the radix test
    // below.
    int d = 99;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'z') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'Z') d = c - 'A' + 10;
    if (d >= radix) return {cvt_bad_character, 0};
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    // Tested before multiplying, as the product could wrap unnoticed. In radix 10, after
    // 1844674407370955161 a further 5 just fits (the quotient equals value), while a 6 lowers the
    // quotient by one and is refused.
    if (value > (max - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(radix))
      return {cvt_out_of_range, 0};
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d);
  }
  return {cvt_ok, value};
}

struct Signed {
  int status;
  std::int64_t value;
};

Signed oracle_integer64(const char* t, std::int32_t n) {
  if (n < 0) return {cvt_negative_length, 0};
  std::int32_t i = 0;
  while (i < n && t[i] == ' ') ++i;
  // Blanks alone are a valid 0. A sign with nothing after it also gives 0, since the magnitude is
  // then an empty text; a second sign reaches the digit loop and is a bad character.
  if (i == n) return {cvt_ok, 0};
  bool negative = false;
  if (t[i] == '+' || t[i] == '-') negative = t[i++] == '-';
  const Unsigned magnitude = oracle_unsigned64(t + i, n - i, 10);
  if (magnitude.status != cvt_ok) return {magnitude.status, 0};
  const std::uint64_t limit = std::uint64_t{1} << 63;
  // A magnitude of 2^63 is in range only with a minus sign. It is returned separately on the next
  // line because negating it as a signed value would overflow.
  if (magnitude.value > limit || (magnitude.value == limit && !negative)) return {cvt_out_of_range, 0};
  if (magnitude.value == limit) return {cvt_ok, std::numeric_limits<std::int64_t>::min()};
  const auto value = static_cast<std::int64_t>(magnitude.value);
  return {cvt_ok, negative ? -value : value};
}

// Converts in 64 bits and then narrows, so text beyond 64 bits and text beyond 32 bits give the
// same status.
Signed oracle_integer32(const char* t, std::int32_t n) {
  const Signed wide = oracle_integer64(t, n);
  if (wide.status != cvt_ok) return wide;
  if (wide.value < INT32_MIN || wide.value > INT32_MAX) return {cvt_out_of_range, 0};
  return wide;
}

// Only the first letter after leading blanks and one optional period counts: "Txyz" and ".true."
// are both -1. A period alone, or one followed by a blank, is invalid.
Signed oracle_boolean(const char* t, std::int32_t n) {
  if (n < 0) return {cvt_negative_length, 0};
  std::int32_t i = 0;
  while (i < n && t[i] == ' ') ++i;
  if (i == n) return {cvt_ok, 0};
  char c = t[i];
  if (c == '.') {
    if (i + 1 == n) return {cvt_invalid, 0};
    c = t[i + 1];
  }
  if (c == 'T' || c == 't') return {cvt_ok, -1};
  if (c == 'F' || c == 'f') return {cvt_ok, 0};
  return {cvt_invalid, 0};
}

// ---------------------------------------------------------------- reals

struct RealLimits {
  int top_magnitude;     // a decimal magnitude above this is too large
  int bottom_magnitude;  // below this, too small
};

template <class Real>
struct RealResult {
  RealCondition condition;
  Real value;
};

bool is_exponent_letter(char c) {
  return c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q';
}

// Reads in a fixed order: white space, sign, mantissa, exponent; whatever is left over makes the
// text invalid. Blanks turn into zeros only after the leading run, so " 1 2" is 102.
template <class Real>
RealResult<Real> oracle_real(const char* t, std::int32_t n, RealLimits limits) {
  constexpr Real infinity = std::numeric_limits<Real>::infinity();
  std::int32_t i = 0;
  while (i < n && (t[i] == ' ' || (t[i] >= 9 && t[i] <= 13))) ++i;
  bool negative = false;
  if (i < n && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  // From here a blank is the digit 0.
  auto at = [&](std::int32_t k) { return t[k] == ' ' ? '0' : t[k]; };
  bool point = false;
  bool mantissa_digit = false;
  std::string significant;
  // Counts each digit after the point, also zeros that significant leaves out: "0.05" keeps "5"
  // with a count of 2, which gives 5e-2.
  long after_point = 0;
  for (; i < n; ++i) {
    const char c = at(i);
    if (c >= '0' && c <= '9') {
      mantissa_digit = true;
      if (point) ++after_point;
      if (!significant.empty() || c != '0') significant += c;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      // A second point stops the scan as well; it starts no exponent, so it ends as invalid text.
      break;
    }
  }
  bool exponent_negative = false;
  long exponent = 0;
  int exponent_digits = 0;
  bool exponent_part = false;
  if (i < n && is_exponent_letter(t[i])) {
    exponent_part = true;
    ++i;
    // The sign must follow the letter directly. In "1E +5" the blank is a zero digit, so the plus
    // is left over and the text is invalid, while "1E 5" is 1e5.
    if (i < n && (t[i] == '+' || t[i] == '-')) exponent_negative = t[i++] == '-';
  } else if (i < n && (t[i] == '+' || t[i] == '-')) {
    // A sign can start the exponent without a letter: "1+5" is 1e5.
    exponent_part = true;
    exponent_negative = t[i++] == '-';
  }
  if (exponent_part) {
    for (; i < n; ++i) {
      const char c = at(i);
      if (c < '0' || c > '9') break;
      // Leading zeros do not count towards the digit limit, so "1E00005" has a one-digit exponent.
      if (exponent_digits == 0 && c == '0') continue;
      ++exponent_digits;
      // Stops adding after six digits so that a long run cannot overflow; the count alone decides
      // the result once it passes four.
      if (exponent_digits <= 6) exponent = exponent * 10 + (c - '0');
    }
  }
  // Checked before any range test, so bad text is invalid even if its number would overflow, and
  // its value is +0 whatever the sign.
  if (i < n) return {RealCondition::invalid_text, Real(0)};
  const Real signed_zero = negative ? -Real(0) : Real(0);
  // A zero mantissa wins over any exponent: "0E99999" is 0, not an overflow. The minus is kept
  // only if a mantissa digit was seen, so "-0" is -0 but "-" and "-E5" are +0.
  if (significant.empty()) return {RealCondition::none, negative && mantissa_digit ? -Real(0) : Real(0)};
  const Real signed_infinity = negative ? -infinity : infinity;
  // "1E10000" overflows, while "1E-10000" is a signed zero with no condition raised.
  if (exponent_digits > 4) {
    if (exponent_negative) return {RealCondition::none, signed_zero};
    return {RealCondition::overflow, signed_infinity};
  }
  if (exponent_negative) exponent = -exponent;
  // The value is significant times 10^scale, or 0.significant times 10^magnitude. "12.5E3" gives
  // "125", scale 2 and magnitude 5: 0.125e5 is 12500.
  const long scale = exponent - after_point;
  const long magnitude = scale + static_cast<long>(significant.size());
  if (magnitude > limits.top_magnitude) return {RealCondition::overflow, signed_infinity};
  if (magnitude < limits.bottom_magnitude) return {RealCondition::none, signed_zero};
  // Digits past the 27th become zeros instead of being removed, so scale still fits the length.
  // This truncates; the only rounding is the library's.
  for (std::size_t k = 27; k < significant.size(); ++k) significant[k] = '0';
  // Written without a decimal point, so the locale's point character has no effect on strtof or
  // strtod.
  const std::string text = (negative ? "-" : "") + significant + "e" + std::to_string(scale);
  Real value;
  if constexpr (sizeof(Real) == 4) value = std::strtof(text.c_str(), nullptr);
  else value = std::strtod(text.c_str(), nullptr);
  // The magnitude limit is coarse: "4E38" passes it for a 4-byte real and shows its overflow only
  // here.
  if (std::isinf(value)) return {RealCondition::overflow, value};
  return {RealCondition::none, value};
}

// Makes raw input printable for a finding. The backslash is escaped too, so an escape in the
// output cannot be confused with input text. A negative length gives an empty string.
std::string shown(const char* t, std::int32_t n) {
  std::string out;
  for (std::int32_t i = 0; i < n && i < 200; ++i) {
    const auto c = static_cast<unsigned char>(t[i]);
    if (c >= 32 && c < 127 && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      out += escape;
    }
  }
  if (n > 200) out += "...";
  return out;
}

// Values are compared as bits because == would take -0 for +0.
template <class Real>
std::uint64_t bits_of(Real value) {
  if constexpr (sizeof(Real) == 4) return std::bit_cast<std::uint32_t>(value);
  else return std::bit_cast<std::uint64_t>(value);
}

// Checks the kernel, which reports a condition, and the wrapper, which reports a status, against
// one oracle result. The wrapper is expected to fold overflow and invalid text into cvt_invalid,
// yet still to store the signed infinity on overflow.
template <class Real>
void check_real(const char* t, std::int32_t n, const char* name, RealLimits limits,
                RealCondition (*kernel)(const char*, std::int32_t, Real*),
                int (*wrapper)(const char*, std::int32_t, Real*)) {
  const RealResult<Real> expected = oracle_real<Real>(t, n, limits);
  // Preset so that a conversion that leaves its result unwritten shows up as a mismatch.
  Real value = Real(12345);
  const RealCondition condition = kernel(t, n, &value);
  if (condition != expected.condition || bits_of(value) != bits_of(expected.value)) {
    fuzz::finding("%s kernel on '%s': condition %d value %a, expected condition %d value %a", name,
                  shown(t, n).c_str(), static_cast<int>(condition), static_cast<double>(value),
                  static_cast<int>(expected.condition), static_cast<double>(expected.value));
  }
  value = Real(12345);
  const int status = wrapper(t, n, &value);
  const int expected_status = expected.condition == RealCondition::none ? cvt_ok : cvt_invalid;
  if (status != expected_status || bits_of(value) != bits_of(expected.value)) {
    fuzz::finding("%s on '%s': status %d value %a, expected status %d value %a", name, shown(t, n).c_str(),
                  status, static_cast<double>(value), expected_status, static_cast<double>(expected.value));
  }
}

// Failures are compared by value too: the oracles give 0 there, so each conversion has to
// overwrite the preset even when it reports an error.
void check_integers(const char* t, std::int32_t n) {
  std::int32_t value32 = 12345;
  const Signed e32 = oracle_integer32(t, n);
  const int s32 = cvt_text_to_integer(t, n, &value32);
  if (s32 != e32.status || value32 != e32.value)
    fuzz::finding("cvt_text_to_integer on '%s' (length %d): status %d value %d, expected status %d value %lld",
                  shown(t, n).c_str(), n, s32, value32, e32.status, static_cast<long long>(e32.value));
  std::int64_t value64 = 12345;
  const Signed e64 = oracle_integer64(t, n);
  const int s64 = cvt_text_to_integer64(t, n, &value64);
  if (s64 != e64.status || value64 != e64.value)
    fuzz::finding("cvt_text_to_integer64 on '%s' (length %d): status %d value %lld, expected status %d value %lld",
                  shown(t, n).c_str(), n, s64, static_cast<long long>(value64), e64.status,
                  static_cast<long long>(e64.value));
  std::int32_t logical = 12345;
  const Signed eb = oracle_boolean(t, n);
  const int sb = cvt_text_to_boolean(t, n, &logical);
  if (sb != eb.status || logical != eb.value)
    fuzz::finding("cvt_text_to_boolean on '%s' (length %d): status %d value %d, expected status %d value %lld",
                  shown(t, n).c_str(), n, sb, logical, eb.status, static_cast<long long>(eb.value));
}

void check_unsigned(const char* t, std::int32_t n, int radix) {
  std::uint64_t value = 12345;
  const Unsigned expected = oracle_unsigned64(t, n, radix);
  const int status = cvt_text_to_unsigned64(t, n, radix, &value);
  if (status != expected.status || value != expected.value)
    fuzz::finding("cvt_text_to_unsigned64 radix %d on '%s': status %d value %llu, expected status %d value %llu",
                  radix, shown(t, n).c_str(), status, static_cast<unsigned long long>(value), expected.status,
                  static_cast<unsigned long long>(expected.value));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::initialise();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Also keeps the size well within the 32-bit length that the conversions take.
  if (size > 100000) return -1;
  // A copy of exactly the input's size, so that a read past the given
  // length is a sanitizer report.
  char* text = static_cast<char*>(std::malloc(size == 0 ? 1 : size));
  if (size > 0) std::memcpy(text, data, size);
  const auto n = static_cast<std::int32_t>(size);

  check_integers(text, n);
  check_unsigned(text, n, 10);
  // The first byte picks a radix from 2 to 36 and the rest is the text: 'A' is 65, 65 % 35 is 30,
  // so radix 32. The shifted text still ends where the allocation ends.
  if (n > 0) check_unsigned(text + 1, n - 1, 2 + static_cast<unsigned char>(text[0]) % 35);
  // The limits are just wide enough to leave borderline cases to the library: 3.4e38 is 0.34e39,
  // magnitude 39, and 2^-150, about 0.7e-45, has magnitude -45. Anything outside them surely
  // overflows or rounds to zero.
  check_real<float>(text, n, "cvt_text_to_ieee_s", {39, -45}, cvtas_a_to_s, cvt_text_to_ieee_s);
  check_real<double>(text, n, "cvt_text_to_ieee_t", {309, -323}, cvtas_a_to_t, cvt_text_to_ieee_t);

  // A negative length: status 6 (1 for reals) and a zero result.
  const std::int32_t negative = n > 0 ? -1 - static_cast<unsigned char>(text[0]) % 3 : -1;
  check_integers(text, negative);
  check_unsigned(text, negative, 10);
  float single = 1.0f;
  double wide = 1.0;
  // Tested directly because oracle_real has no case for a negative length. Comparing bits with 0
  // also refuses -0.0.
  if (cvt_text_to_ieee_s(text, negative, &single) != cvt_invalid || std::bit_cast<std::uint32_t>(single) != 0)
    fuzz::finding("cvt_text_to_ieee_s with length %d did not fail with +0.0", negative);
  if (cvt_text_to_ieee_t(text, negative, &wide) != cvt_invalid || std::bit_cast<std::uint64_t>(wide) != 0)
    fuzz::finding("cvt_text_to_ieee_t with length %d did not fail with +0.0", negative);
  std::free(text);
  return 0;
}
