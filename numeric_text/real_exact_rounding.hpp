#pragma once
// The exact path of the real conversions, for the few values that the fast
// rounding cannot decide: a quotient of big integers. Out of line: it is rare
// and large.
#include <cstdint>

#include "numeric_text/real_formats.hpp"

namespace numeric_text {

// The bits of the nearest real (magnitude; infinity_bits when it overflows)
// to (head * 10^tail_digits + tail) * 10^q, tail_digits at most 8.
std::uint64_t exact_real_bits(SingleFormat, std::uint64_t head, std::uint32_t tail, int tail_digits, int q);
std::uint64_t exact_real_bits(DoubleFormat, std::uint64_t head, std::uint32_t tail, int tail_digits, int q);

}  // namespace numeric_text
