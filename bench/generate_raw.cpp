// Writes a raw data file: a lead record, then blocks of two headers of eight
// integers and a counted run of value rows of five reals.
// Usage: generate_raw BLOCKS ROWS_PER_BLOCK SEED > FILE
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace {

std::uint64_t state;

std::uint64_t next_random() {
  // xorshift64*: fast and reproducible from the seed.
  state ^= state >> 12;
  state ^= state << 25;
  state ^= state >> 27;
  return state * 0x2545F4914F6CDD1DULL;
}

int uniform(int low, int high) { return low + static_cast<int>(next_random() % static_cast<std::uint64_t>(high - low + 1)); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: generate_raw BLOCKS ROWS_PER_BLOCK SEED > FILE\n");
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
      std::printf("%14.6E%15.6E%15.6E%15.6E%15.6E\n", v[0], v[1], v[2], v[3], v[4]);
    }
  }
  return 0;
}
