#pragma once
// The values of the current record that the whole-record path has prepared
// for the items of a free-format read (see record_values.hpp).
#include <cstdint>

inline constexpr std::uint8_t usable_as_real = 1u << 0;
inline constexpr std::uint8_t usable_as_integer = 1u << 1;

struct PreparedValue {
  const char* from;  // the column where the search for this value begins
  const char* end;   // one past its text: the column once it is taken
  float real;
  std::int32_t integer;
  std::uint8_t usable;  // usable_as_real, usable_as_integer
};

inline constexpr std::int32_t prepared_capacity = 32;

struct RecordValues {
  std::int32_t next;   // the next value to hand out
  std::int32_t count;  // values prepared; 0: none
  const char* record_end;  // the record they were prepared on
  // After the last value prepared, only blanks and tabs to the record end,
  // from here; null when that is not known.
  const char* blank_tail;
  PreparedValue values[prepared_capacity];
};
