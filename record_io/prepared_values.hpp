#pragma once
// A plain number's value as the short path of free-format input converts it
// (see record_values.hpp), with what it is usable for.
#include <cstdint>

inline constexpr std::uint8_t usable_as_real = 1u << 0;
inline constexpr std::uint8_t usable_as_integer = 1u << 1;

struct PreparedValue {
  float real;
  std::int32_t integer;
  std::uint8_t usable;  // usable_as_real, usable_as_integer
};
