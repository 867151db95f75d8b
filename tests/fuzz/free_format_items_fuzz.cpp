// Free-format reads of array items against the same reads element by
// element. The first bytes choose the statements (items of one type and a
// number of consecutive elements each, branches); the rest is the file.
// Every input is read twice: with each item standing for its elements and
// the record path on, and with one item per element and every element on
// the general path. Statuses, every element's bits and the unit's column
// after each statement must agree.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "record_io/free_format/free_format.hpp"
#include "record_io/free_format/record_values.hpp"
#include "record_io/logical_unit.hpp"
#include "record_io/open_close.hpp"
#include "record_io/test_hooks.hpp"

namespace {

constexpr std::size_t header_size = 9;
constexpr int max_statements = 4;
constexpr int max_items = 4;           // items of a statement
constexpr int max_elements = 8;        // elements of an item
constexpr int max_statement_elements = max_items * max_elements;

struct ItemPlan {
  bool real;
  int count;
};

struct Plan {
  int statements;
  int items[max_statements];
  ItemPlan item[max_statements][max_items];
  std::uint32_t branches[max_statements];
};

Plan plan_from(const std::uint8_t* h) {
  Plan plan{};
  plan.statements = 1 + h[0] % max_statements;
  for (int s = 0; s < max_statements; ++s) {
    // Two bytes a statement: the number of items (0 to 4: 0 is the empty
    // list), then a nibble per item: its type and number of elements.
    plan.items[s] = h[1 + 2 * s] % (max_items + 1);
    const std::uint32_t shape = static_cast<std::uint32_t>(h[1 + 2 * s] >> 3) | static_cast<std::uint32_t>(h[2 + 2 * s]) << 5;
    for (int k = 0; k < max_items; ++k) {
      const std::uint32_t nibble = (shape >> (3 * k)) & 7;
      plan.item[s][k] = ItemPlan{(nibble & 1) != 0, 1 + static_cast<int>(nibble >> 1) * 2 + static_cast<int>((shape >> (12 + k)) & 1)};
    }
    switch ((h[0] >> (2 * (s % 3) + 2)) & 3) {
      case 0: plan.branches[s] = branch_err | branch_end; break;
      case 1: plan.branches[s] = branch_end; break;
      case 2: plan.branches[s] = branch_err; break;
      default: plan.branches[s] = branch_none; break;
    }
  }
  return plan;
}

// What a run gave: per statement its status and the unit's column (as an
// offset into its current record, and the record's length), or the exit
// status of a severe end; and every element's bits afterwards.
struct Outcome {
  std::vector<std::int64_t> statements;
  bool ended = false;
  std::uint32_t end_status = 0;
  std::vector<std::uint32_t> elements;
  bool operator==(const Outcome&) const = default;
};

Outcome run_statements(const Plan& plan, const std::string& path, bool as_arrays) {
  Outcome outcome;
  std::int32_t integers[max_statement_elements];
  float reals[max_statement_elements];
  StatementContext context{};
  if (for_open(&context, 1, branch_err, path.data(), path.size()) != 0) fuzz::finding("the open of %s failed", path.c_str());
  for (int s = 0; s < plan.statements; ++s) {
    for (int k = 0; k < max_statement_elements; ++k) {
      integers[k] = 0x5A5A5A5A;
      reals[k] = std::bit_cast<float>(0x7FC5A5A5u);
    }
    // The items: each standing for its elements, or one per element.
    std::vector<ValueItem> items;
    std::vector<bool> real_element;
    int first = 0;
    for (int k = 0; k < plan.items[s]; ++k) {
      const ItemPlan& item = plan.item[s][k];
      for (int e = 0; e < item.count; ++e) real_element.push_back(item.real);
      if (as_arrays) {
        items.push_back(item.real ? real_items(&reals[first], static_cast<std::uint32_t>(item.count))
                                  : integer_items(&integers[first], static_cast<std::uint32_t>(item.count)));
      } else {
        for (int e = 0; e < item.count; ++e) {
          items.push_back(item.real ? real_item(&reals[first + e]) : integer_item(&integers[first + e]));
        }
      }
      first += item.count;
    }
    if (!items.empty()) items.back().last = true;
    int status = 0;
    std::uint32_t end_status = 0;
    const std::uint32_t branches = plan.branches[s];
    StatementContext statement{};
    const bool returned = fuzz::run_to_end(
        [&] {
          status = for_read_seq_lis(&statement, 1, branches, items.empty() ? nullptr : &items[0]);
          for (std::size_t k = 1; k < items.size() && status == 0; ++k) status = for_read_seq_lis_xmit(&statement, &items[k]);
        },
        &end_status);
    if (!returned) {
      outcome.ended = true;
      outcome.end_status = end_status;
      break;
    }
    const LogicalUnit* unit = statement.unit;
    outcome.statements.push_back(status);
    if (unit != nullptr && unit->column != nullptr) {
      outcome.statements.push_back(unit->record_end - unit->column);
    }
    for (std::size_t k = 0; k < real_element.size(); ++k) {
      outcome.elements.push_back(real_element[k] ? std::bit_cast<std::uint32_t>(reals[k]) : static_cast<std::uint32_t>(integers[k]));
    }
  }
  fuzz::check_and_discard_units(outcome.ended);
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::initialise();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < header_size || size > 200000) return -1;
  const Plan plan = plan_from(data);
  const std::string path = fuzz::scratch() + "/items.dat";
  fuzz::write_file(path, data + header_size, size - header_size);

  const Outcome as_arrays = run_statements(plan, path, true);
  record_values::set_general_path_only(true);
  const Outcome by_elements = run_statements(plan, path, false);
  record_values::set_general_path_only(false);
  if (!(as_arrays == by_elements)) {
    fuzz::finding("array items on the record path and elements on the general path read differently");
  }
  return 0;
}
