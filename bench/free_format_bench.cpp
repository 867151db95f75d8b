// Throughput of free-format reads: rows of five reals, as the raw data files
// carry them, read one statement per row through a real unit.
// QOR_BENCH_FILE names an existing file of such rows to read instead.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "record_io/free_format/free_format.hpp"
#include "record_io/open_close.hpp"

namespace {

// Obtains a file of rows, then times whole passes over it through the record reader. A pass opens
// the file on one unit, reads rows until a read returns a nonzero status and closes the unit, so
// that the next pass starts at the first row again. Opening and closing fall inside the timed
// loop; generating the file does not.
constexpr int bench_unit = 1;

// Rows like " -9.433050E+03   6.715302E+03  -1.344659E+03 ...", CR LF ended.
std::string write_rows(std::int64_t rows) {
  std::string path = (std::filesystem::temp_directory_path() / "qortimes_free_format_bench.raw").string();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::uint64_t seed = 12345;
  char field[32];
  for (std::int64_t row = 0; row < rows; ++row) {
    std::string line;
    for (int column = 0; column < 5; ++column) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      // The top 53 bits over 2^53 give a fraction in [0, 1), so values lie in [-10000, 10000):
      // 0.75 becomes 5000.
      double value = (static_cast<double>(seed >> 11) / 9007199254740992.0 - 0.5) * 2.0e4;
      std::snprintf(field, sizeof field, "%15.6E", value);
      line += field;
    }
    // A negative value fills 13 of its 15 columns, so the first character is a blank and can go.
    out << line.substr(1) << "\r\n";
  }
  return path;
}

void free_format_rows(benchmark::State& state) {
  const char* given = std::getenv("QOR_BENCH_FILE");
  std::string path = given != nullptr ? std::string(given) : write_rows(state.range(0));
  const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
  float values[5] = {};
  ValueItem items[5];
  // Only the fifth item is marked last, so one statement spans all five values of a row.
  for (int i = 0; i < 5; ++i) items[i] = real_item(&values[i], i == 4);
  std::int64_t rows = 0;
  double checksum = 0.0;
  for (auto _ : state) {
    StatementContext context{};
    if (for_open(&context, bench_unit, branch_err, path.data(), path.size()) != 0) {
      state.SkipWithError("cannot open the file of rows");
      break;
    }
    for (;;) {
      context = StatementContext{};
      if (for_read_seq_lis(&context, bench_unit, branch_end, &items[0]) != 0) break;
      for (int i = 1; i < 5; ++i) for_read_seq_lis_xmit(&context, &items[i]);
      checksum += values[4];
      ++rows;
    }
    context = StatementContext{};
    for_close(&context, bench_unit, branch_none);
  }
  benchmark::DoNotOptimize(checksum);
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(bytes * static_cast<std::int64_t>(state.iterations()));
  // Only a generated file is removed; one named by the environment stays.
  if (given == nullptr) std::filesystem::remove(path);
}

}  // namespace

BENCHMARK(free_format_rows)->Arg(400000)->Unit(benchmark::kMillisecond);
