// Free-format read statements over a real unit. The first bytes choose the
// statements (item kinds, counts, branches); the rest is the file. Checks:
// the sanitizers, statuses from the allowed set (a severe end without a
// branch is taken back through the exit hook), every unit released and
// closed, the same outcome when every line ends in CR LF instead of LF, and
// the same outcome when every item takes the general path.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "record_io/free_format/free_format.hpp"
#include "record_io/open_close.hpp"
#include "record_io/free_format/record_values.hpp"
#include "record_io/test_hooks.hpp"

namespace {

constexpr std::size_t header_size = 6;
constexpr int max_statements = 4;
constexpr int max_items = 15;

struct Plan {
  int statements;
  std::uint32_t kinds;  // bit k: item k (of any statement) is a real
  int counts[max_statements];
  std::uint32_t branches[max_statements];
};

Plan plan_from(const std::uint8_t* h) {
  Plan plan{};
  plan.statements = 1 + h[0] % max_statements;
  plan.kinds = static_cast<std::uint32_t>(h[1]) | static_cast<std::uint32_t>(h[2]) << 8;
  for (int s = 0; s < max_statements; ++s) {
    const std::uint8_t nibble = static_cast<std::uint8_t>((h[3 + s / 2] >> (4 * (s % 2))) & 0xF);
    plan.counts[s] = nibble;
    switch ((h[5] >> (2 * s)) & 3) {
      case 0: plan.branches[s] = branch_err | branch_end; break;
      case 1: plan.branches[s] = branch_end; break;
      case 2: plan.branches[s] = branch_err; break;
      default: plan.branches[s] = branch_none; break;
    }
  }
  return plan;
}

// What a run of the statements gave: per statement its status, or the exit
// status of a severe end; and every item's bits afterwards.
struct Outcome {
  std::vector<int> statuses;
  bool ended = false;
  std::uint32_t end_status = 0;
  std::vector<std::uint32_t> items;
  bool operator==(const Outcome&) const = default;
};

bool allowed_with_err(int status) {
  return status == 0 || status == -1 || status == 59 || status == 64;
}

void check_status(int status, std::uint32_t branches) {
  const bool err = (branches & branch_err) != 0;
  const bool end = (branches & branch_end) != 0;
  if (err && !allowed_with_err(status)) fuzz::finding("a read with an error branch returned %d", status);
  if (!err && end && status != 0 && status != -1)
    fuzz::finding("a read with only an end-of-file branch returned %d", status);
  if (!err && !end && status != 0) fuzz::finding("a read with no branch returned %d", status);
}

void check_end(std::uint32_t status, std::uint32_t branches) {
  const bool err = (branches & branch_err) != 0;
  const bool end = (branches & branch_end) != 0;
  if (err) fuzz::finding("a read with an error branch ended the process with %u", status);
  const bool allowed = status == 59 || status == 64 || (!end && status == 24);
  if (!allowed) fuzz::finding("a read ended the process with status %u", status);
}

Outcome run_statements(const Plan& plan, const std::string& path) {
  Outcome outcome;
  std::int32_t integers[max_items];
  float reals[max_items];
  StatementContext context{};
  if (for_open(&context, 1, branch_err, path.data(), path.size()) != 0) fuzz::finding("the open of %s failed", path.c_str());
  int item_number = 0;
  for (int s = 0; s < plan.statements; ++s) {
    for (int k = 0; k < max_items; ++k) {
      integers[k] = 0x5A5A5A5A;
      reals[k] = std::bit_cast<float>(0x7FC5A5A5u);
    }
    const int count = plan.counts[s];
    std::vector<ValueItem> items;
    for (int k = 0; k < count; ++k) {
      const bool real = ((plan.kinds >> ((item_number + k) % 16)) & 1) != 0;
      items.push_back(real ? real_item(&reals[k], k == count - 1) : integer_item(&integers[k], k == count - 1));
    }
    int status = 0;
    std::uint32_t end_status = 0;
    const std::uint32_t branches = plan.branches[s];
    const bool returned = fuzz::run_to_end(
        [&] {
          StatementContext statement{};
          status = for_read_seq_lis(&statement, 1, branches, count == 0 ? nullptr : &items[0]);
          for (int k = 1; k < count && status == 0; ++k) status = for_read_seq_lis_xmit(&statement, &items[static_cast<std::size_t>(k)]);
        },
        &end_status);
    if (!returned) {
      check_end(end_status, branches);
      outcome.ended = true;
      outcome.end_status = end_status;
      break;
    }
    check_status(status, branches);
    outcome.statuses.push_back(status);
    for (int k = 0; k < count; ++k) {
      const bool real = items[static_cast<std::size_t>(k)].type == ValueType::real4;
      outcome.items.push_back(real ? std::bit_cast<std::uint32_t>(reals[k]) : static_cast<std::uint32_t>(integers[k]));
    }
    item_number += count;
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
  const std::uint8_t* body = data + header_size;
  const std::size_t body_size = size - header_size;
  const std::string path = fuzz::scratch() + "/values.dat";

  fuzz::write_file(path, body, body_size);
  const Outcome as_given = run_statements(plan, path);

  // The record path gives every value, status and end as the general path.
  record_values::set_general_path_only(true);
  const Outcome generally = run_statements(plan, path);
  record_values::set_general_path_only(false);
  if (!(generally == as_given)) fuzz::finding("the record path and the general path read differently");

  // Lines ended by CR LF read as the same records.
  std::vector<std::uint8_t> crlf;
  bool changed = false;
  for (std::size_t i = 0; i < body_size; ++i) {
    if (body[i] == '\n' && (i == 0 || body[i - 1] != '\r')) {
      crlf.push_back('\r');
      changed = true;
    }
    crlf.push_back(body[i]);
  }
  if (!changed) return 0;
  fuzz::write_file(path, crlf.data(), crlf.size());
  const Outcome with_crlf = run_statements(plan, path);
  if (!(with_crlf == as_given)) fuzz::finding("the file with CR LF line ends reads differently");
  return 0;
}
