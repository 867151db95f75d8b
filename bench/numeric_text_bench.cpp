// Throughput of the value text conversions on texts like those of the raw
// data files: reals written as -9.433050E+03, plain decimals, integers.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "numeric_text/numeric_text.hpp"

namespace {

// Times conversions of text to numbers, one text per iteration, over tables of generated texts.
// Each benchmark has its table ready before the timed loop, walks it cyclically and hands status
// and value to the benchmark library, so that the conversion cannot be optimised away. The cases
// for cvt_text_to_ieee_s share one loop; the others repeat its shape with another conversion or
// result type. The index mask relies on the table size.
constexpr int texts_of_each_kind = 4096;  // a power of two, cycled through

// The fixed seed makes equal arguments give equal texts, so benchmarks called with the same format
// and range convert identical input. The flag must agree with the format: true for one that takes
// an int, false for one that takes a double.
std::vector<std::string> make_texts(const char* format, double low, double high, bool integer) {
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> value(low, high);
  std::vector<std::string> texts;
  char buffer[64];
  for (int i = 0; i < texts_of_each_kind; ++i) {
    // The cast drops the fraction toward zero and supplies the int that %d reads from the variable
    // arguments.
    if (integer) std::snprintf(buffer, sizeof buffer, format, static_cast<int>(value(rng)));
    else std::snprintf(buffer, sizeof buffer, format, value(rng));
    texts.emplace_back(buffer);
  }
  return texts;
}

void run_real(benchmark::State& state, const std::vector<std::string>& texts) {
  std::size_t i = 0;
  for (auto _ : state) {
    // The mask is 4095, so index 4096 wraps to text 0 without a division in the timed loop.
    const std::string& text = texts[i++ & (texts_of_each_kind - 1)];
    float value;
    const int status = cvt_text_to_ieee_s(text.data(), static_cast<std::int32_t>(text.size()), &value);
    benchmark::DoNotOptimize(status);
    benchmark::DoNotOptimize(value);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Real4ScientificData(benchmark::State& state) {
  // Static, because the library may call this function several times while it settles the
  // iteration count; the texts are built once.
  static const std::vector<std::string> texts = make_texts("%.6E", -1e4, 1e4, false);
  run_real(state, texts);
}
BENCHMARK(BM_Real4ScientificData);

void BM_Real4ScientificWideRange(benchmark::State& state) {
  std::mt19937_64 rng(7);
  std::vector<std::string> texts;
  char buffer[64];
  for (int i = 0; i < texts_of_each_kind; ++i) {
    const double mantissa = std::uniform_real_distribution<double>(1.0, 10.0)(rng);
    // The remainder is made signed before the subtraction; unsigned arithmetic would wrap below
    // zero. Exponents run from -35 (remainder 0) to 34 (remainder 69).
    const int exponent = static_cast<int>(rng() % 70) - 35;
    std::snprintf(buffer, sizeof buffer, "%.6Ee%+d", mantissa, exponent);
    std::string t(buffer);
    t.replace(t.find('E'), 5, "");  // d.ddddddE+00e+x -> d.dddddde+x
    texts.push_back(t);
  }
  run_real(state, texts);
}
BENCHMARK(BM_Real4ScientificWideRange);

void BM_Real4NineDigits(benchmark::State& state) {
  // Eight decimals after the leading digit make nine significant digits, enough to tell any two
  // single-precision values apart.
  static const std::vector<std::string> texts = make_texts("%.8E", -1e4, 1e4, false);
  run_real(state, texts);
}
BENCHMARK(BM_Real4NineDigits);

void BM_Real4PlainDecimal(benchmark::State& state) {
  static const std::vector<std::string> texts = make_texts("%.3f", 0, 1000, false);
  run_real(state, texts);
}
BENCHMARK(BM_Real4PlainDecimal);

void BM_Real8ScientificData(benchmark::State& state) {
  // The same arguments as in BM_Real4ScientificData, hence the same texts: the two differ in the
  // conversion and the result's width.
  static const std::vector<std::string> texts = make_texts("%.6E", -1e4, 1e4, false);
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string& text = texts[i++ & (texts_of_each_kind - 1)];
    double value;
    const int status = cvt_text_to_ieee_t(text.data(), static_cast<std::int32_t>(text.size()), &value);
    benchmark::DoNotOptimize(status);
    benchmark::DoNotOptimize(value);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Real8ScientificData);

void BM_Integer(benchmark::State& state) {
  static const std::vector<std::string> texts = make_texts("%d", -100000, 100000, true);
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string& text = texts[i++ & (texts_of_each_kind - 1)];
    std::int32_t value;
    const int status = cvt_text_to_integer(text.data(), static_cast<std::int32_t>(text.size()), &value);
    benchmark::DoNotOptimize(status);
    benchmark::DoNotOptimize(value);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Integer);

// Yardstick: the standard library's correctly rounded parsing of the same
// texts, on the same machine.
void BM_StandardFromCharsFloat(benchmark::State& state) {
  static const std::vector<std::string> texts = make_texts("%.6E", -1e4, 1e4, false);
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string& text = texts[i++ & (texts_of_each_kind - 1)];
    float value;
    // The second argument is one past the last character, where the other conversions take a
    // length.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(value);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StandardFromCharsFloat);

}  // namespace
