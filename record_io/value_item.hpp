#pragma once
// One typed source or destination of a transfer, with the mark whether it is
// the last item of its statement. An item may stand for consecutive elements
// of one type (count of them, as an implied loop over contiguous elements
// passes them); free-format reads take them in order as one item each would
// be taken. Fixed-field statements take one element.
#include <cstdint>

enum class ValueType : std::uint8_t { integer4, real4, character };

struct ValueItem {
  ValueType type;
  bool last;
  std::uint32_t length;  // characters of a character variable; 4 otherwise
  void* address;
  std::uint32_t count = 1;  // consecutive elements at address
};

inline ValueItem integer_item(std::int32_t* target, bool last = false) {
  return ValueItem{ValueType::integer4, last, 4, target};
}
inline ValueItem real_item(float* target, bool last = false) {
  return ValueItem{ValueType::real4, last, 4, target};
}
inline ValueItem character_item(char* target, std::uint32_t length, bool last = false) {
  return ValueItem{ValueType::character, last, length, target};
}

// count consecutive elements from target on, as one item.
inline ValueItem integer_items(std::int32_t* target, std::uint32_t count, bool last = false) {
  return ValueItem{ValueType::integer4, last, 4, target, count};
}
inline ValueItem real_items(float* target, std::uint32_t count, bool last = false) {
  return ValueItem{ValueType::real4, last, 4, target, count};
}
