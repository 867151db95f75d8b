#pragma once
// Hooks of the record layer, for tests: the short path of free-format input
// turned off, counted, and asked about one number. Built only into the test
// variant of the library (QOR_TEST_HOOKS set); the shipped program has none.
#include <cstdint>

#if QOR_TEST_HOOKS

namespace record_values {

// Every item takes the general path (false: the default).
void set_general_path_only(bool general_only);

// The number of items that took their value by the short path so far.
std::uint64_t short_path_values_taken();

// A plain number's value as the path converts it, with the item types it
// serves.
inline constexpr std::uint8_t usable_as_real = 1u << 0;
inline constexpr std::uint8_t usable_as_integer = 1u << 1;

struct PlainNumberValue {
  float real;
  std::int32_t integer;
  std::uint8_t usable;  // usable_as_real, usable_as_integer
};

// One plain number's text [start, end), converted as the path does; false
// when the path would leave it to the general path.
bool convert_plain_number(const char* start, const char* end, PlainNumberValue* value);

}  // namespace record_values

#endif
