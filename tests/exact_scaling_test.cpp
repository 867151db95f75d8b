// The division-free scaling of the reader's short path agrees with the
// correctly rounded division for every mantissa and power it is used for.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "record_io/exact_scaling.hpp"

namespace {

std::uint32_t bits_of(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

TEST(ExactScaling, AgreesWithTheDivisionForEveryMantissa) {
  for (int k = 1; k <= 10; ++k) {
    std::uint32_t mismatches = 0;
    for (std::uint32_t m = 0; m <= (1u << 24); ++m) {
      // volatile: the reference is the 4-byte division itself, whatever the
      // compiler would rather evaluate.
      volatile float divided = static_cast<float>(m) / exact_float_powers_of_ten[k];
      if (bits_of(free_format::scale_exactly(m, -k)) != bits_of(divided)) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0u) << "10^-" << k;
  }
}

TEST(ExactScaling, PositivePowersMultiply) {
  EXPECT_EQ(free_format::scale_exactly(9433050, 0), 9433050.0f);
  EXPECT_EQ(free_format::scale_exactly(15, 3), 15000.0f);
  EXPECT_EQ(free_format::scale_exactly(16777216, 10), 16777216.0f * 1e10f);
}

}  // namespace
