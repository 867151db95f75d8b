// The byte classes of a record block by vector instructions, chosen once at
// run time, with a portable loop for any processor.
#include "record_io/simd_classify.hpp"

#if defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__))
#include <immintrin.h>
#define QOR_X86_VECTORS 1
#else
#define QOR_X86_VECTORS 0
#endif

namespace record_values {

void classify_64_portable(const char* p, ByteMasks* masks) {
  ByteMasks m{};
  for (unsigned i = 0; i < 64; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    const char c = p[i];
    if (c == ' ' || c == '\t' || c == ',') m.separator |= bit;
    if (c == ',') m.comma |= bit;
    if (c >= '0' && c <= '9') m.digit |= bit;
    if (c == '+' || c == '-') m.sign |= bit;
    if (c == '.') m.point |= bit;
    if (c == 'E' || c == 'e') m.exponent |= bit;
  }
  *masks = m;
}

#if QOR_X86_VECTORS
namespace {

// Subtle: the comparisons are of signed bytes; bytes of 0x80 and above are
// negative and so never fall in the digits' range.
inline void classify_16_sse2(__m128i v, unsigned shift, ByteMasks* m) {
  const __m128i comma = _mm_cmpeq_epi8(v, _mm_set1_epi8(','));
  const __m128i separator =
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\t'))), comma);
  const __m128i digit =
      _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
  const __m128i sign = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('+')), _mm_cmpeq_epi8(v, _mm_set1_epi8('-')));
  const __m128i point = _mm_cmpeq_epi8(v, _mm_set1_epi8('.'));
  const __m128i exponent = _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8('e'));
  auto bits = [shift](__m128i x) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(x))) << shift;
  };
  m->separator |= bits(separator);
  m->comma |= bits(comma);
  m->digit |= bits(digit);
  m->sign |= bits(sign);
  m->point |= bits(point);
  m->exponent |= bits(exponent);
}

void classify_64_sse2(const char* p, ByteMasks* masks) {
  ByteMasks m{};
  for (unsigned i = 0; i < 4; ++i) {
    classify_16_sse2(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i)), 16 * i, &m);
  }
  *masks = m;
}

__attribute__((target("avx2"))) inline void classify_32_avx2(__m256i v, unsigned shift, ByteMasks* m) {
  const __m256i comma = _mm256_cmpeq_epi8(v, _mm256_set1_epi8(','));
  const __m256i separator = _mm256_or_si256(
      _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(' ')), _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\t'))),
      comma);
  const __m256i digit = _mm256_and_si256(_mm256_cmpgt_epi8(v, _mm256_set1_epi8('0' - 1)),
                                         _mm256_cmpgt_epi8(_mm256_set1_epi8('9' + 1), v));
  const __m256i sign =
      _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('+')), _mm256_cmpeq_epi8(v, _mm256_set1_epi8('-')));
  const __m256i point = _mm256_cmpeq_epi8(v, _mm256_set1_epi8('.'));
  const __m256i exponent = _mm256_cmpeq_epi8(_mm256_or_si256(v, _mm256_set1_epi8(0x20)), _mm256_set1_epi8('e'));
  auto bits = [shift](__m256i x) __attribute__((target("avx2"))) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(x))) << shift;
  };
  m->separator |= bits(separator);
  m->comma |= bits(comma);
  m->digit |= bits(digit);
  m->sign |= bits(sign);
  m->point |= bits(point);
  m->exponent |= bits(exponent);
}

__attribute__((target("avx2"))) void classify_64_avx2(const char* p, ByteMasks* masks) {
  ByteMasks m{};
  classify_32_avx2(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), 0, &m);
  classify_32_avx2(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)), 32, &m);
  *masks = m;
}

}  // namespace
#endif

namespace {

using Classifier = void (*)(const char*, ByteMasks*);

void classify_64_first(const char* p, ByteMasks* masks);

// Chosen at the first call from what the processor has. Subtle: a plain
// pointer with a constant initial value, so no constructor runs before the
// first use; the run has one thread, and every choice gives the same masks.
Classifier chosen_classifier = classify_64_first;
const char* chosen_name = nullptr;

void choose_classifier() {
#if QOR_X86_VECTORS
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) {
    chosen_classifier = classify_64_avx2;
    chosen_name = "avx2";
  } else {
    chosen_classifier = classify_64_sse2;
    chosen_name = "sse2";
  }
#else
  chosen_classifier = classify_64_portable;
  chosen_name = "portable";
#endif
}

void classify_64_first(const char* p, ByteMasks* masks) {
  choose_classifier();
  chosen_classifier(p, masks);
}

}  // namespace

void classify_64(const char* p, ByteMasks* masks) { chosen_classifier(p, masks); }

const char* classify_implementation() {
  if (chosen_name == nullptr) choose_classifier();
  return chosen_name;
}

}  // namespace record_values
