#pragma once
// A fixed-field layout as a constant list of edit items, and the cursor that
// walks it during one statement.
#include <cstdint>

enum class EditKind : std::uint8_t { char_field, int_field, skip, group_open, group_close };

struct EditItem {
  EditKind kind;
  std::uint16_t width;   // char_field, int_field: w; skip: n; group_open: repeat k
  std::uint16_t digits;  // int_field: minimum digits m
  std::uint16_t repeat;  // char_field, int_field: r
};

struct FormatProgram {
  const EditItem* items;
  std::uint32_t count;
};

inline constexpr int max_group_depth = 8;

// Kept with the unit, cleared when a statement begins.
struct FormatCursor {
  std::uint32_t item_index;
  std::uint32_t depth;
  std::uint32_t repeats_left[max_group_depth + 1];
  std::uint32_t return_index[max_group_depth + 1];
  std::uint32_t reversion_index;
  std::uint32_t uses_left;
  bool data_item_reached;
};
