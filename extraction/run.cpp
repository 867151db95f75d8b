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

// One free-format read of count consecutive integers or reals, passed as
// one item, with an end-of-file branch: -1 at end of file.
IoStatus read_values(const ValueItem& items) {
  begin_statement();
  return for_read_seq_lis(&context, raw_unit, branch_end, &items);
}

// A block's value rows, read and discarded: false when the file ended.
bool read_value_rows(std::int32_t rows) {
  const ValueItem row = real_items(value_row, 5, true);
  for (std::int32_t r = 0; r < rows; ++r) {
    if (read_values(row) != 0) return false;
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
  // the block's first value, which is read as an item of its own for that.
  int block = 0;
  bool mid_block = false;
  for (; block < max_blocks; ++block) {
    begin_statement();
    const ValueItem first = integer_item(&header_a[0]);
    if (for_read_seq_lis(&context, raw_unit, branch_end, &first) != 0) break;
    const ValueItem rest = integer_items(&header_a[1], 7, true);
    if (for_read_seq_lis_xmit(&context, &rest) != 0 ||
        read_values(integer_items(header_b, 8, true)) != 0) {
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
