#pragma once
// The record layer's scans of bytes: the search for a record's end and the
// count of blanks before a value. By SSE2 where the build has it (every
// x86-64 CPU, and the 32-bit Windows build, made with -msse2), by the C
// library elsewhere. The digits of numbers are read by the numeric text
// layer's own vector steps (numeric_text/digit_words.hpp).
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "numeric_text/digit_words.hpp"

namespace byte_scan {

// The number of blanks and tabs that begin the sixteen bytes at p, 0 to
// 16. Reads sixteen bytes at p.
inline unsigned leading_blanks(const char* p) {
#if defined(__SSE2__)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const auto blanks = static_cast<unsigned>(_mm_movemask_epi8(
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')))));
  return static_cast<unsigned>(__builtin_ctz(~blanks));
#else
  unsigned n = 0;
  while (n < 16 && (p[n] == ' ' || p[n] == '\t')) ++n;
  return n;
#endif
}

// The first line feed among the count bytes at p, or null. Reads up to 31
// bytes past them, which the record buffer's slack makes safe. Thirty-two
// bytes a step: most records end within two or three.
inline const char* find_line_feed(const char* p, std::uint32_t count) {
#if defined(__SSE2__)
  const __m128i line_feed = _mm_set1_epi8('\n');
  // Counted up to 0 from below, so that one addition both steps and tests.
  const char* const end = p + count;
  for (std::ptrdiff_t i = -static_cast<std::ptrdiff_t>(count); i < 0; i += 32) {
    const __m128i low = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(end + i)), line_feed);
    const __m128i high = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(end + i + 16)), line_feed);
    const auto found = static_cast<std::uint32_t>(_mm_movemask_epi8(low)) |
                       (static_cast<std::uint32_t>(_mm_movemask_epi8(high)) << 16);
    if (found != 0) {
      const std::ptrdiff_t at = i + __builtin_ctz(found);
      return at < 0 ? end + at : nullptr;
    }
  }
  return nullptr;
#else
  return static_cast<const char*>(std::memchr(p, '\n', count));
#endif
}

// One bit per byte of the 64 bytes at p (bit i for p[i]) that separates
// values, a blank, a tab or a comma; the commas alone in *commas. Only the
// first room bytes are the record's: the bits of the others may be anything.
// Reads 64 bytes at p.
#if defined(__SSE2__)
// The separators among the sixteen bytes at p, and their commas in *comma.
inline std::uint32_t separators_of_sixteen(const char* p, __m128i* comma) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  *comma = _mm_cmpeq_epi8(v, _mm_set1_epi8(','));
  const __m128i blank = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(blank, *comma)));
}
#endif

inline std::uint64_t separator_marks(const char* p, std::size_t room, std::uint64_t* commas) {
#if defined(__SSE2__)
  // The second 32 bytes only when the record goes on into them: past its
  // end, the caller counts every byte a separator.
  __m128i comma[4];
  std::uint64_t separators = separators_of_sixteen(p, &comma[0]) | (separators_of_sixteen(p + 16, &comma[1]) << 16);
  __m128i any = _mm_or_si128(comma[0], comma[1]);
  if (room > 32) {
    separators |= (std::uint64_t{separators_of_sixteen(p + 32, &comma[2])} << 32) |
                  (std::uint64_t{separators_of_sixteen(p + 48, &comma[3])} << 48);
    any = _mm_or_si128(any, _mm_or_si128(comma[2], comma[3]));
  } else {
    comma[2] = comma[3] = _mm_setzero_si128();
  }
  // Most files separate their values by blanks alone: one test for them.
  std::uint64_t found = 0;
  if (_mm_movemask_epi8(any) != 0) {
    for (int i = 0; i < 4; ++i) {
      found |= std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(comma[i]))} << (16 * i);
    }
  }
#else
  using numeric_text::every_byte;
  using numeric_text::nonzero_bytes;
  // The high bit of byte k moved to bit 56 + k by one multiply, as the
  // digit marks do.
  constexpr std::uint64_t gather = 0x0102040810204080ull;
  const auto* bytes = reinterpret_cast<const unsigned char*>(p);
  const int words = room > 32 ? 8 : 4;
  std::uint64_t separators = 0;
  std::uint64_t found = 0;
  for (int i = 0; i < words; ++i) {
    const std::uint64_t word = numeric_text::load_word(bytes + 8 * i);
    const std::uint64_t comma = ~nonzero_bytes(word ^ every_byte(',')) & every_byte(0x80);
    const std::uint64_t blank = (~nonzero_bytes(word ^ every_byte(' ')) | ~nonzero_bytes(word ^ every_byte('\t'))) &
                                every_byte(0x80);
    separators |= ((((comma | blank) >> 7) * gather) >> 56) << (8 * i);
    found |= (((comma >> 7) * gather) >> 56) << (8 * i);
  }
#endif
  *commas = found;
  return separators;
}

}  // namespace byte_scan
