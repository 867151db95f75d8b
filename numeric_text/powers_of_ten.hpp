#pragma once
// The powers of ten of the record layer, in one place for every part that
// scales decimals: the numeric text conversions, their exact big-integer path
// and the free-format reader's record path.
#include <cstdint>

// 10^k exactly, k = 0 to 19; 10^19 is the largest that 64 bits hold.
inline constexpr std::uint64_t integer_powers_of_ten[20] = {
    1u,           10u,           100u,           1000u,           10000u,
    100000u,      1000000u,      10000000u,      100000000u,      1000000000u,
    10000000000u, 100000000000u, 1000000000000u, 10000000000000u, 100000000000000u,
    1000000000000000u,    10000000000000000u,    100000000000000000u,
    1000000000000000000u, 10000000000000000000u};

// 10^k = 2^k * 5^k is exact in a binary format while 5^k fits its
// significand: 5^10 < 2^24 < 5^11 and 5^22 < 2^53 < 5^23.
inline constexpr int max_exact_float_power_of_ten = 10;
inline constexpr int max_exact_double_power_of_ten = 22;

inline constexpr float exact_float_powers_of_ten[max_exact_float_power_of_ten + 1] = {
    1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

inline constexpr double exact_double_powers_of_ten[max_exact_double_power_of_ten + 1] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

namespace powers_of_ten_checks {

constexpr std::uint64_t power_of_five(int k) {
  std::uint64_t p = 1;
  for (int i = 0; i < k; ++i) p *= 5;
  return p;
}

// The real tables agree with the integers, and the limits with the formats.
constexpr bool tables_agree() {
  for (int k = 1; k < 20; ++k)
    if (integer_powers_of_ten[k] != integer_powers_of_ten[k - 1] * 10) return false;
  for (int k = 0; k <= max_exact_float_power_of_ten; ++k)
    if (static_cast<std::uint64_t>(exact_float_powers_of_ten[k]) != integer_powers_of_ten[k]) return false;
  for (int k = 0; k < 20; ++k)
    if (static_cast<std::uint64_t>(exact_double_powers_of_ten[k]) != integer_powers_of_ten[k]) return false;
  for (int k = 20; k <= max_exact_double_power_of_ten; ++k)
    if (exact_double_powers_of_ten[k] != exact_double_powers_of_ten[k - 1] * 10.0) return false;
  return power_of_five(max_exact_float_power_of_ten) < (std::uint64_t{1} << 24) &&
         power_of_five(max_exact_float_power_of_ten + 1) > (std::uint64_t{1} << 24) &&
         power_of_five(max_exact_double_power_of_ten) < (std::uint64_t{1} << 53) &&
         power_of_five(max_exact_double_power_of_ten + 1) > (std::uint64_t{1} << 53);
}

static_assert(tables_agree());

}  // namespace powers_of_ten_checks
