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

constexpr EditItem edit_char_field(std::uint16_t w, std::uint16_t r = 1) { return {EditKind::char_field, w, 0, r}; }
constexpr EditItem edit_int_field(std::uint16_t w, std::uint16_t m = 1, std::uint16_t r = 1) {
  return {EditKind::int_field, w, m, r};
}
constexpr EditItem edit_skip(std::uint16_t n) { return {EditKind::skip, n, 0, 0}; }
constexpr EditItem edit_group_open(std::uint16_t k) { return {EditKind::group_open, k, 0, 0}; }
constexpr EditItem edit_group_close() { return {EditKind::group_close, 0, 0, 0}; }

template <std::uint32_t N>
constexpr FormatProgram make_format_program(const EditItem (&items)[N]) {
  return {items, N};
}

// The interpreter relies on this for every program it is given: parameters at
// least 1 (m at most w), groups balanced and at most max_group_depth deep.
constexpr bool format_well_formed(const FormatProgram& program) {
  int depth = 0;
  for (std::uint32_t i = 0; i < program.count; ++i) {
    const EditItem& item = program.items[i];
    switch (item.kind) {
      case EditKind::char_field:
        if (item.width < 1 || item.repeat < 1) return false;
        break;
      case EditKind::int_field:
        if (item.width < 1 || item.repeat < 1 || item.digits < 1 || item.digits > item.width) return false;
        break;
      case EditKind::skip:
        if (item.width < 1) return false;
        break;
      case EditKind::group_open:
        if (item.width < 1 || ++depth > max_group_depth) return false;
        break;
      case EditKind::group_close:
        if (--depth < 0) return false;
        break;
    }
  }
  return depth == 0;
}

// Kept with the unit, cleared when a statement begins (the program and the
// direction are then set).
struct FormatCursor {
  const FormatProgram* program;
  std::uint32_t item_index;
  std::uint32_t depth;
  std::uint32_t repeats_left[max_group_depth + 1];
  std::uint32_t return_index[max_group_depth + 1];
  std::uint32_t reversion_index;
  std::uint32_t uses_left;
  bool data_item_reached;
  bool writing;          // output statement: skips and reversion follow the output rules
  bool internal_record;  // the record is a character variable: it never grows
  // The data item that interpretation reached last: its field.
  EditKind field_kind;
  std::uint32_t field_width;
  std::uint32_t field_digits;
  // Output: columns skipped past the end of the record area, not yet taken
  // up; the area grows only when a later field needs them, so a trailing skip
  // costs nothing and lengthens nothing.
  std::uint64_t pending_skip;
};
