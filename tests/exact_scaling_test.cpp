// The scaling of the reader's short path gives the nearest 4-byte real for
// every mantissa and power it is used for: without a division, as the
// correctly rounded division would, and by a product for positive powers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "record_io/exact_scaling.hpp"
#include "record_io/powers_of_ten.hpp"

namespace {

std::uint32_t bits_of(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

TEST(ExactScaling, AgreesWithTheDivisionForEveryMantissa) {
  for (int k = 1; k <= max_exact_float_power_of_ten; ++k) {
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

// m * 10^k is below 2^24 * 10^10 < 2^58, so 64 bits hold it exactly and its
// conversion to a 4-byte real is the one correct rounding.
TEST(ExactScaling, PositivePowersGiveTheNearestReal) {
  for (int k = 0; k <= max_exact_float_power_of_ten; ++k) {
    std::uint32_t mismatches = 0;
    for (std::uint32_t m = 0; m <= (1u << 24); ++m) {
      const float nearest = static_cast<float>(std::uint64_t{m} * integer_powers_of_ten[k]);
      if (bits_of(free_format::scale_exactly(m, k)) != bits_of(nearest)) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0u) << "10^" << k;
  }
}

}  // namespace
