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

}  // namespace byte_scan
