// Writing a 32-bit integer into a field of fixed width.
#include <cstring>

#include "extraction/integer_output.hpp"

int cvt_integer_to_text(std::int32_t value, std::uint32_t w, std::uint32_t m, std::uint32_t /*flags*/,
                        char* destination) {
  // The magnitude in unsigned arithmetic, so that -2147483648 has one.
  std::uint32_t magnitude = static_cast<std::uint32_t>(value);
  if (value < 0) magnitude = 0u - magnitude;
  std::uint32_t free_columns = w;
  std::uint32_t digits = 0;
  while (magnitude != 0 && free_columns > 0) {
    destination[--free_columns] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
    ++digits;
  }
  while (digits < m && free_columns > 0) {
    destination[--free_columns] = '0';
    ++digits;
  }
  if (free_columns == 0 && (magnitude != 0 || digits < m || value < 0)) {
    std::memset(destination, '*', w);
    return cvt_field_filled_with_asterisks;
  }
  if (value < 0) destination[--free_columns] = '-';
  std::memset(destination, ' ', free_columns);
  return 0;
}
