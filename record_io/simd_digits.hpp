#pragma once
// Byte-parallel tests of a number's shape and digits, and the search for a
// record's end: by SSE2 where the build has it (every x86-64 CPU, and the
// 32-bit Windows build, made with -msse2), by word operations or the C
// library elsewhere. The one place of the system's vector instructions.
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace simd_digits {

#if defined(__SSE2__)
// The bytes of v that are digits (0xFF), given above = v - '0': a digit is a
// byte whose distance above '0' is at most 9.
inline __m128i digit_bytes(__m128i above) {
  return _mm_cmpeq_epi8(_mm_min_epu8(above, _mm_set1_epi8(9)), above);
}

// The E edit's form after any sign in the sixteen bytes v, as e_form_shape
// tests it, except that a comma at the sign's place passes: true with each
// byte's distance above what its place holds at the least in *distance (the
// digits' values at the digit places, 0 at the point and the letter, 0 for +
// or 1 for a comma or 2 for - at the sign).
inline bool has_e_form(__m128i v, __m128i* distance) {
  // E folded into e by its 0x20 bit.
  const __m128i folded = _mm_or_si128(v, _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0, 0, 0, 0, 0, 0, 0));
  const __m128i above =
      _mm_sub_epi8(folded, _mm_setr_epi8('0', '.', '0', '0', '0', '0', '0', '0', 'e', '+', '0', '0', 0, 0, 0, 0));
  // Unsigned: a byte below its place's least lies far above.
  const __m128i most = _mm_setr_epi8(9, 0, 9, 9, 9, 9, 9, 9, 0, 2, 9, 9, -1, -1, -1, -1);
  *distance = above;
  return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(above, most), above)) == 0xFFFF;
}
#endif

// The twelve bytes at q have the E edit's form after any sign: a digit, a
// point, six digits, E or e, + or -, two digits. Reads sixteen bytes at q.
// Little-endian byte order (the callers' word operations need it too).
inline bool e_form_shape(const char* q) {
#if defined(__SSE2__)
  __m128i distance;
  return has_e_form(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), &distance) && q[9] != ',';
#else
  std::uint64_t w;
  std::memcpy(&w, q, sizeof w);
  std::uint32_t tail;
  std::memcpy(&tail, q + 8, sizeof tail);
  // The point made a '0' for the digit test. Subtle: the high halves are
  // tested first, so that adding 6 to the low halves cannot carry into the
  // next byte.
  const std::uint64_t d = (w & ~std::uint64_t{0xFF00}) | 0x3000;
  return ((w >> 8) & 0xFF) == '.' && (d & 0xF0F0F0F0F0F0F0F0ull) == 0x3030303030303030ull &&
         ((d + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) == 0x3030303030303030ull &&
         (tail & 0xF0F000DFu) == 0x30300045u && ((tail + 0x06060000u) & 0xF0F00000u) == 0x30300000u &&
         (q[9] == '+' || q[9] == '-');
#endif
}

// The parts of an E edit's text after any sign: its seven mantissa digits
// as one number (d.dddddd read without the point) and its exponent's two
// digits as one number (the sign is the caller's, at q[9]).
struct EFormParts {
  std::uint32_t mantissa;
  std::uint32_t exponent;
  double mantissa_value;  // the mantissa as an 8-byte real, exactly
};

// The twelve bytes at q have the E edit's form after any sign (as
// e_form_shape says), with their parts in *parts. Reads sixteen bytes at q.
inline bool e_form_parts(const char* q, EFormParts* parts) {
#if defined(__SSE2__)
  __m128i above;
  if (!has_e_form(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), &above) || q[9] == ',') return false;
  // Pairs of bytes as 16-bit lanes, ten times the first plus the second:
  // 10 d (the point is 0 here), dd, dd, dd, the sign's distance, the
  // exponent's dd and the bytes after the text. Then d.dd and dddd by a
  // multiply-add, then the mantissa; the sign and the bytes after the text
  // weigh 0.
  const __m128i pairs = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(above, _mm_set1_epi16(0xFF)), _mm_set1_epi16(10)),
                                      _mm_srli_epi16(above, 8));
  const __m128i groups = _mm_madd_epi16(pairs, _mm_setr_epi16(10, 1, 100, 1, 0, 1, 0, 0));
  const __m128i whole = _mm_madd_epi16(_mm_packs_epi32(groups, groups), _mm_setr_epi16(10000, 1, 1, 0, 0, 0, 0, 0));
  parts->mantissa = static_cast<std::uint32_t>(_mm_cvtsi128_si32(whole));
  parts->mantissa_value = _mm_cvtsd_f64(_mm_cvtepi32_pd(whole));
  parts->exponent = static_cast<std::uint32_t>(_mm_extract_epi16(whole, 2));  // below 100
  return true;
#else
  if (!e_form_shape(q)) return false;
  std::uint32_t mantissa = static_cast<std::uint32_t>(q[0] - '0');
  for (int i = 2; i < 8; ++i) mantissa = mantissa * 10 + static_cast<std::uint32_t>(q[i] - '0');
  parts->mantissa = mantissa;
  parts->mantissa_value = static_cast<double>(mantissa);
  parts->exponent = static_cast<std::uint32_t>(q[10] - '0') * 10 + static_cast<std::uint32_t>(q[11] - '0');
  return true;
#endif
}

// The digits and the points among the sixteen bytes at q, a bit per byte
// (bit i: q[i]).
struct DecimalMarks {
  std::uint32_t digit;
  std::uint32_t point;
};

inline DecimalMarks decimal_marks(const char* q) {
#if defined(__SSE2__)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
  return DecimalMarks{static_cast<std::uint32_t>(_mm_movemask_epi8(digit_bytes(_mm_sub_epi8(v, _mm_set1_epi8('0'))))),
                      static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('.'))))};
#else
  DecimalMarks marks{0, 0};
  for (unsigned i = 0; i < 16; ++i) {
    marks.digit |= static_cast<std::uint32_t>(q[i] >= '0' && q[i] <= '9') << i;
    marks.point |= static_cast<std::uint32_t>(q[i] == '.') << i;
  }
  return marks;
#endif
}

#if defined(__SSE2__)
// Sixteen 0xFF bytes, then sixteen zero bytes: bytes loaded n before the
// middle keep the first n bytes of a vector.
alignas(16) inline constexpr unsigned char first_bytes_mask[32] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
#endif

// A plain decimal's digits as two numbers: the first eight, and the rest.
struct DecimalDigits {
  double first;  // the first min(digits, 8) digits
  double rest;   // the digits after the eighth (0 without them)
};

// The digits at q, digits of them in all, with a point at q[whole] taken
// out when digits > whole (whole at most 8, digits 1 to 15; without a point
// whole is digits). The point lies among the first nine bytes, so the digits
// after the eighth begin at q + 9. Reads sixteen bytes at q; no branch, as
// the widths of comma-separated texts vary.
inline DecimalDigits decimal_digits(const char* q, unsigned whole, unsigned digits) {
#if defined(__SSE2__)
  const unsigned first = digits < 8 ? digits : 8;
  // The bytes after the point move down by one, from the bytes one on; the
  // digits of each part then move up to the end of their eight bytes.
  const __m128i before = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(first_bytes_mask + 16 - whole));
  const __m128i merged = _mm_or_si128(_mm_and_si128(before, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(q))),
                                      _mm_andnot_si128(before, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(q + 1))));
  const __m128i low_nibbles = _mm_set1_epi8(0x0F);
  // Subtle: a shift by 64 or more (digits up to eight) clears the rest.
  const __m128i head = _mm_sll_epi64(_mm_and_si128(merged, low_nibbles), _mm_cvtsi32_si128(static_cast<int>(8 * (8 - first))));
  const __m128i tail = _mm_sll_epi64(_mm_and_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q + 9)), low_nibbles),
                                     _mm_cvtsi32_si128(static_cast<int>(8 * (16 - digits))));
  const __m128i both = _mm_unpacklo_epi64(head, tail);
  // Pairs, groups of four and groups of eight by multiply-adds.
  const __m128i zero = _mm_setzero_si128();
  const __m128i tens = _mm_setr_epi16(10, 1, 10, 1, 10, 1, 10, 1);
  const __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(both, zero), tens),
                                        _mm_madd_epi16(_mm_unpackhi_epi8(both, zero), tens));
  const __m128i fours = _mm_madd_epi16(pairs, _mm_setr_epi16(100, 1, 100, 1, 100, 1, 100, 1));
  const __m128i eights = _mm_madd_epi16(_mm_packs_epi32(fours, zero), _mm_setr_epi16(10000, 1, 10000, 1, 0, 0, 0, 0));
  const __m128d parts = _mm_cvtepi32_pd(eights);
  return DecimalDigits{_mm_cvtsd_f64(parts), _mm_cvtsd_f64(_mm_unpackhi_pd(parts, parts))};
#else
  DecimalDigits value{0.0, 0.0};
  for (unsigned i = 0; i < digits; ++i) {
    const char c = q[i < whole ? i : i + 1];
    double& part = i < 8 ? value.first : value.rest;
    part = part * 10.0 + static_cast<double>(c - '0');
  }
  return value;
#endif
}

// The number of blanks that begin the sixteen bytes at p, at most 15 (a
// sixteenth is counted as the first other byte). Reads sixteen bytes at p.
inline unsigned leading_blanks(const char* p) {
#if defined(__SSE2__)
  const auto blanks = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8(' '))));
  return static_cast<unsigned>(__builtin_ctz(~blanks | 0x8000u));
#else
  unsigned n = 0;
  while (n < 15 && p[n] == ' ') ++n;
  return n;
#endif
}

// The first line feed among the count bytes at p, or null. Reads up to 31
// bytes past them, which the record buffer's slack makes safe. Thirty-two
// bytes a step: most records end within two or three.
inline const char* find_line_feed(const char* p, std::uint32_t count) {
#if defined(__SSE2__)
  const __m128i line_feed = _mm_set1_epi8('\n');
  for (std::uint32_t i = 0; i < count; i += 32) {
    const __m128i low = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), line_feed);
    const __m128i high = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16)), line_feed);
    const auto found = static_cast<std::uint32_t>(_mm_movemask_epi8(low)) |
                       (static_cast<std::uint32_t>(_mm_movemask_epi8(high)) << 16);
    if (found != 0) {
      const std::uint32_t at = i + static_cast<std::uint32_t>(__builtin_ctz(found));
      return at < count ? p + at : nullptr;
    }
  }
  return nullptr;
#else
  return static_cast<const char*>(std::memchr(p, '\n', count));
#endif
}

}  // namespace simd_digits
