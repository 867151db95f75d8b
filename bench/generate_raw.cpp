// Writes a raw data file: a lead record, then blocks of two headers of eight
// integers and a counted run of value rows of five reals.
// Usage: generate_raw BLOCKS ROWS_PER_BLOCK SEED [LAYOUT] > FILE
// LAYOUT of the value rows: E (five %14.6E fields, the default), F (five
// %12.3f fields), comma (shortest texts, %.7g, of varying magnitude and so
// of varying width, separated by commas) or tabs (%.6e texts separated by
// tabs, a row's five values over two lines: three, then two).
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::uint64_t state;

std::uint64_t next_random() {
  // xorshift64*: fast and reproducible from the seed.
  state ^= state >> 12;
  state ^= state << 25;
  state ^= state >> 27;
  return state * 0x2545F4914F6CDD1DULL;
}

int uniform(int low, int high) {
  return low + static_cast<int>(next_random() % static_cast<std::uint64_t>(high - low + 1));
}

}  // namespace

int main(int argc, char** argv) {
  const char* layout = argc == 5 ? argv[4] : "E";
  bool e_layout = std::strcmp(layout, "E") == 0;
  bool f_layout = std::strcmp(layout, "F") == 0;
  bool comma_layout = std::strcmp(layout, "comma") == 0;
  bool tabs_layout = std::strcmp(layout, "tabs") == 0;
  if ((argc != 4 && argc != 5) || !(e_layout || f_layout || comma_layout || tabs_layout)) {
    std::fprintf(stderr, "usage: generate_raw BLOCKS ROWS_PER_BLOCK SEED [E|F|comma|tabs] > FILE\n");
    return 2;
  }
  long blocks = std::atol(argv[1]);
  long rows = std::atol(argv[2]);
  state = std::strtoull(argv[3], nullptr, 10) * 2654435761ULL + 88172645463325252ULL;
  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  std::printf(" QOR raw data: %ld blocks of %ld rows, seed %s\n", blocks, rows, argv[3]);
  for (long block = 0; block < blocks; ++block) {
    int day = static_cast<int>(block % 365) + 1;
    std::printf("%6d%6d%6d%6d%6d%6d%6d%6d\n", uniform(1, 9), static_cast<int>(block + 1), uniform(0, 3),
                uniform(1, 12), day, uniform(0, 23), uniform(0, 59), uniform(0, 59));
    std::printf("%6d%6d%6d%6d%6ld%6d%6d%6d\n", 5, uniform(0, 9), uniform(100, 999), 0, rows, 1, uniform(0, 99), 0);
    for (long row = 0; row < rows; ++row) {
      double v[5];
      for (double& x : v) x = (static_cast<double>(next_random() >> 11) / 9007199254740992.0 - 0.5) * 2.0e4;
      if (e_layout) {
        std::printf("%14.6E%15.6E%15.6E%15.6E%15.6E\n", v[0], v[1], v[2], v[3], v[4]);
      } else if (f_layout) {
        std::printf("%12.3f%12.3f%12.3f%12.3f%12.3f\n", v[0], v[1], v[2], v[3], v[4]);
      } else if (tabs_layout) {
        std::printf("%.6e\t%.6e\t%.6e\n%.6e\t%.6e\n", v[0], v[1], v[2], v[3], v[4]);
      } else {
        // Magnitudes from 1e-5 to 1e8: plain decimals of many widths, and
        // exponent forms (lowercase e) at both ends.
        for (double& x : v) x *= std::pow(10.0, uniform(-9, 4));
        std::printf("%.7g,%.7g,%.7g,%.7g,%.7g\n", v[0], v[1], v[2], v[3], v[4]);
      }
    }
  }
  return 0;
}
