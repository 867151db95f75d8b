// The extraction run, statement by statement, through the run-time layer's
// statement calls only.
#include "extraction/run.hpp"

#include <cstdint>
#include <cstring>

#include "extraction/fixed_field.hpp"
#include "extraction/format_programs.hpp"
#include "record_io/free_format/free_format.hpp"
#include "record_io/open_close.hpp"
#include "record_io/record_reader.hpp"
#include "runtime_services/flawed_divide_check.hpp"
#include "runtime_services/reentrancy.hpp"
#include "runtime_services/run_report.hpp"
#include "runtime_services/termination.hpp"

namespace {

constexpr int max_blocks = 9000;
constexpr std::int32_t control_unit = 1;
constexpr std::int32_t raw_unit = 1;
constexpr std::int32_t times_unit = 2;

// The run variables, in static storage; set_number starts at 0.
char name_prefix[3];
char name_tag[2];
std::int32_t set_number;
char set_code[3];
char raw_name[12];
char times_name[12];
std::int32_t header_a[8];
std::int32_t header_b[8];
std::int32_t value_count;
float value_row[5];

StatementContext context;

void begin_statement() { std::memset(&context, 0, sizeof context); }

// Flattened on x86-64: the statement's calls and the short path of each
// item are laid out in the loop below whatever the link-time optimiser's
// estimates, which change with any edit of the record layer and cost up to
// ten percent when they move the short path out. Not in the 32-bit build:
// with its eight registers the flattened loop spills more than the calls
// cost (measured under wine).
#if UINTPTR_MAX > 0xFFFFFFFFu
#define QOR_FLATTENED [[gnu::flatten]]
#else
#define QOR_FLATTENED
#endif

// One free-format read of integers or reals into consecutive items, with an
// end-of-file branch: the number of items the read reached before the end
// of the file, count when it completed.
template <typename T>
QOR_FLATTENED int read_values(T* items, int count, ValueItem (*make)(T*, bool)) {
  begin_statement();
  ValueItem item = make(&items[0], count == 1);
  if (for_read_seq_lis(&context, raw_unit, branch_end, &item) != 0) return 0;
  for (int i = 1; i < count; ++i) {
    item = make(&items[i], i == count - 1);
    if (for_read_seq_lis_xmit(&context, &item) != 0) return i;
  }
  return count;
}

ValueItem make_integer(std::int32_t* target, bool last) { return integer_item(target, last); }
ValueItem make_real(float* target, bool last) { return real_item(target, last); }

// A block's value rows, read and discarded: false when the file ended.
// One loop for them all, so that a row saves and restores no registers.
QOR_FLATTENED bool read_value_rows(std::int32_t rows) {
  for (std::int32_t row = 0; row < rows; ++row) {
    if (read_values(value_row, 5, make_real) != 5) return false;
  }
  return true;
}

void write_times_record() {
  std::int32_t* fields[] = {&header_a[0], &header_a[3], &header_a[4], &header_a[5], &header_a[6], &header_a[7]};
  begin_statement();
  ValueItem item = integer_item(fields[0]);
  for_write_seq_fmt(&context, times_unit, branch_none, &item, &times_format);
  for (int i = 1; i < 6; ++i) {
    item = integer_item(fields[i], i == 5);
    for_write_seq_fmt_xmit(&context, &item);
  }
}

}  // namespace

[[noreturn]] void run_extraction() {
  for__begin_run_report(QORTIMES_VERSION);
  for_check_flawed_pentium();
  for_set_reentrancy(0);

  begin_statement();
  for_open(&context, control_unit, branch_none, "qor.inp", 7);

  begin_statement();
  ValueItem prefix_item = character_item(name_prefix, sizeof name_prefix);
  ValueItem tag_item = character_item(name_tag, sizeof name_tag, true);
  for_read_seq_fmt(&context, control_unit, branch_none, &prefix_item, &control_format);
  for_read_seq_fmt_xmit(&context, &tag_item);

  begin_statement();
  ValueItem number_item = integer_item(&set_number, true);
  for_read_seq_lis(&context, control_unit, branch_none, &number_item);

  begin_statement();
  for_close(&context, control_unit, branch_none);

  begin_statement();
  ValueItem code_item = integer_item(&set_number, true);
  for_write_int_fmt(&context, branch_none, set_code, sizeof set_code, &code_item, &code_format);

  // The names are built from the fixed-width pieces as they stand.
  std::memcpy(raw_name, name_prefix, 3);
  std::memcpy(raw_name + 3, name_tag, 2);
  std::memcpy(raw_name + 5, set_code, 3);
  std::memcpy(raw_name + 8, ".raw", 4);

  // Built before the open for the run report, which names both files.
  std::memcpy(times_name, "times", 5);
  std::memcpy(times_name + 5, set_code, 3);
  std::memcpy(times_name + 8, ".dat", 4);
  for__report_set(set_number, set_code, raw_name, times_name);

  begin_statement();
  if (IoStatus failure = for_open(&context, raw_unit, branch_err, raw_name, sizeof raw_name); failure != 0) {
    bool out_of_range = set_number < 0 || set_number > 999;
    for__report_quiet_stop(out_of_range ? QuietStop::set_number_out_of_range : QuietStop::raw_file_not_opened,
                           static_cast<std::uint32_t>(failure), context.system_error);
    for_stop_core(nullptr, 0, 0);
  }
  for__count_bytes_read(raw_unit, for__run_report_raw_bytes());

  begin_statement();
  for_open(&context, times_unit, branch_none, times_name, sizeof times_name);

  // The lead record is passed over.
  begin_statement();
  for_read_seq_lis(&context, raw_unit, branch_none, nullptr);

  // The end of the file is in the middle of a block unless it comes before
  // the block's first value.
  int block = 0;
  bool mid_block = false;
  for (; block < max_blocks; ++block) {
    int taken = read_values(header_a, 8, make_integer);
    if (taken != 8) {
      mid_block = taken > 0;
      break;
    }
    if (read_values(header_b, 8, make_integer) != 8) {
      mid_block = true;
      break;
    }
    write_times_record();
    for__report_records(block + 1);
    value_count = header_b[4];
    if (!read_value_rows(value_count)) {
      mid_block = true;
      break;
    }
    for__report_blocks(block + 1);
  }
  for__report_normal_end(block == max_blocks, mid_block);

  begin_statement();
  for_close(&context, raw_unit, branch_none);
  begin_statement();
  for_close(&context, times_unit, branch_none);
  for_stop_core(nullptr, 0, 0);
}
