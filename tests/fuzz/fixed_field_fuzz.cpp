// Fixed-field output against a small reference interpreter: a well-formed
// FormatProgram made from the input (character and integer fields with
// repeats, skips, groups up to the deepest nesting) edits values into a
// character variable by an internal write; the variable, or the failure
// (60 infinite format loop, 66 record overflow), must be the reference's.
// Also cvt_integer_to_text against printf's "%.*d" cut to the field.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "extraction/fixed_field.hpp"
#include "extraction/integer_output.hpp"
#include "fuzz_support.hpp"
#include "record_io/format_program.hpp"

namespace {

// Reads bytes of the input, zeros past its end.
struct Bytes {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  std::uint8_t next() { return at < size ? data[at++] : 0; }
  std::uint32_t next32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | next();
    return v;
  }
  bool done() const { return at >= size; }
};

// A w-column integer field with at least m digits: the digits printf gives
// for precision m, right-justified; asterisks when they do not fit.
std::string reference_integer(std::int32_t value, std::uint32_t w, std::uint32_t m) {
  char digits[64];
  const int length = std::snprintf(digits, sizeof digits, "%.*d", static_cast<int>(m), value);
  if (length < 0 || static_cast<std::uint32_t>(length) > w) return std::string(w, '*');
  return std::string(w - static_cast<std::uint32_t>(length), ' ') + digits;
}

void check_integer_output(std::int32_t value, std::uint32_t w, std::uint32_t m) {
  // Exactly w bytes, so that a write outside the field is a sanitizer report.
  char* field = static_cast<char*>(std::malloc(w == 0 ? 1 : w));
  const int status = cvt_integer_to_text(value, w, m, 0, field);
  const std::string expected = reference_integer(value, w, m);
  const int expected_status = expected.find('*') != std::string::npos ? cvt_field_filled_with_asterisks : 0;
  if (status != expected_status || std::string(field, w) != expected)
    fuzz::finding("cvt_integer_to_text(%d, w %u, m %u) gave '%.*s' status %d, expected '%s' status %d", value, w, m,
                  static_cast<int>(w), field, status, expected.c_str(), expected_status);
  std::free(field);
}

// A program from the input: at most 24 items, groups at most 8 deep, and the
// repeats of nested groups multiplied together at most 64, so that even a
// program without data items is interpreted quickly.
std::vector<EditItem> make_program(Bytes& in) {
  std::vector<EditItem> items;
  int depth = 0;
  int product[max_group_depth + 1] = {1};
  const int length = in.next() % 25;
  for (int i = 0; i < length; ++i) {
    const std::uint8_t op = in.next();
    switch (op % 8) {
      case 0:
      case 1:
      case 2: {
        const auto w = static_cast<std::uint16_t>(1 + in.next() % 12);
        const auto m = static_cast<std::uint16_t>(1 + in.next() % w);
        items.push_back(edit_int_field(w, m, static_cast<std::uint16_t>(1 + (op >> 3) % 3)));
        break;
      }
      case 3:
        items.push_back(edit_char_field(static_cast<std::uint16_t>(1 + in.next() % 10),
                                        static_cast<std::uint16_t>(1 + (op >> 3) % 2)));
        break;
      case 4:
        items.push_back(edit_skip(static_cast<std::uint16_t>(1 + in.next() % 20)));
        break;
      case 5:
      case 6: {
        const int k = 1 + in.next() % 4;
        if (depth < max_group_depth && product[depth] * k <= 64) {
          ++depth;
          product[depth] = product[depth - 1] * k;
          items.push_back(edit_group_open(static_cast<std::uint16_t>(k)));
        }
        break;
      }
      default:
        if (depth > 0) {
          --depth;
          items.push_back(edit_group_close());
        }
        break;
    }
  }
  while (depth-- > 0) items.push_back(edit_group_close());
  return items;
}

// The reference: the interpretation rules, one item at a time, on a record
// of `length` columns.
struct Reference {
  const std::vector<EditItem>& program;
  std::size_t index = 0;
  int depth = 0;
  std::uint32_t repeats_left[max_group_depth + 1] = {};
  std::size_t return_index[max_group_depth + 1] = {};
  std::size_t reversion = 0;
  std::uint32_t uses_left = 0;
  bool reached = false;
  const EditItem* field = nullptr;
  std::uint64_t column = 0;  // may pass the record's end through skips

  // The next data item, or null at the program's end.
  const EditItem* advance() {
    for (;;) {
      if (index == 0) reached = false;
      if (index >= program.size()) return nullptr;
      const EditItem& item = program[index];
      switch (item.kind) {
        case EditKind::skip:
          column += item.width;
          ++index;
          break;
        case EditKind::group_open:
          ++depth;
          repeats_left[depth] = item.width;
          return_index[depth] = index + 1;
          if (depth == 1) reversion = index;
          ++index;
          break;
        case EditKind::group_close:
          if (repeats_left[depth] == 1) {
            --depth;
            ++index;
          } else {
            --repeats_left[depth];
            index = return_index[depth];
          }
          break;
        default:
          reached = true;
          uses_left = item.repeat;
          ++index;
          return &item;
      }
    }
  }

  // The field for the next item; 0, or the failure number. An internal
  // record has no next record, so reaching the end with items left fails.
  int next_field() {
    if (uses_left == 0) {
      field = advance();
      if (field == nullptr) return reached ? 66 : 60;
    }
    --uses_left;
    return 0;
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::initialise();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return -1;
  Bytes in{data, size};

  const std::uint8_t head = in.next();
  const std::uint32_t record_length = 1 + in.next() % 60;
  const int item_count = in.next() % 10;
  const bool with_branch = (head & 1) == 0;
  const std::vector<EditItem> program_items = make_program(in);
  const FormatProgram program{program_items.data(), static_cast<std::uint32_t>(program_items.size())};
  if (!format_well_formed(program)) fuzz::finding("the generator made a program that is not well formed");

  // The reference decides each item's field first; the items are then made
  // to match their fields (an integer for an integer field, a character
  // variable of 1 to 8 characters for a character field).
  Reference reference{program_items};
  std::string expected(record_length, ' ');
  int expected_failure = 0;
  std::vector<ValueItem> items;
  std::vector<std::int32_t> integers(static_cast<std::size_t>(item_count));
  std::vector<std::string> texts(static_cast<std::size_t>(item_count));
  for (int k = 0; k < item_count; ++k) {
    const bool last = k == item_count - 1;
    const auto kk = static_cast<std::size_t>(k);
    integers[kk] = static_cast<std::int32_t>(in.next32());
    texts[kk].resize(1 + in.next() % 8);
    for (char& c : texts[kk]) c = static_cast<char>(in.next());
    if (expected_failure != 0) {
      items.push_back(integer_item(&integers[kk], last));
      continue;
    }
    expected_failure = reference.next_field();
    if (expected_failure != 0) {
      items.push_back(integer_item(&integers[kk], last));
      continue;
    }
    const EditItem& field = *reference.field;
    const std::uint32_t w = field.width;
    std::string edited;
    if (field.kind == EditKind::int_field) {
      items.push_back(integer_item(&integers[kk], last));
      edited = reference_integer(integers[kk], w, field.digits);
    } else {
      items.push_back(character_item(texts[kk].data(), static_cast<std::uint32_t>(texts[kk].size()), last));
      // The leftmost w characters, or the variable right-justified.
      const std::string& t = texts[kk];
      edited = t.size() >= w ? t.substr(0, w) : std::string(w - t.size(), ' ') + t;
    }
    if (reference.column + w > record_length) {
      expected_failure = 66;
      continue;
    }
    expected.replace(static_cast<std::size_t>(reference.column), w, edited);
    reference.column += w;
  }

  // The variable, exactly its length, so that writes past it are reported.
  char* target = static_cast<char*>(std::malloc(record_length));
  std::memset(target, '#', record_length);
  int status = 0;
  std::uint32_t end_status = 0;
  const std::uint32_t branches = with_branch ? branch_err : branch_none;
  const bool returned = fuzz::run_to_end(
      [&] {
        StatementContext context{};
        status = for_write_int_fmt(&context, branches, target, record_length, items.empty() ? nullptr : &items[0],
                                   &program);
        for (std::size_t k = 1; k < items.size() && status == 0; ++k) status = for_write_int_fmt_xmit(&context, &items[k]);
      },
      &end_status);
  if (!returned) {
    if (with_branch) fuzz::finding("an internal write with an error branch ended the process with %u", end_status);
    status = static_cast<int>(end_status);
  }
  if (status != expected_failure)
    fuzz::finding("the internal write gave status %d, the reference %d", status, expected_failure);
  if (status == 0 && std::string(target, record_length) != expected)
    fuzz::finding("the internal write gave '%.*s', the reference '%s'", static_cast<int>(record_length), target,
                  expected.c_str());
  std::free(target);
  fuzz::check_and_discard_units(!returned);

  // The output conversion alone, on the remaining bytes.
  while (!in.done()) {
    const auto value = static_cast<std::int32_t>(in.next32());
    const std::uint32_t w = 1 + in.next() % 40;
    const std::uint32_t m = 1 + in.next() % w;
    check_integer_output(value, w, m);
  }
  return 0;
}
