// The program with every free-format item forced onto the general path, for
// the program-level comparison with the record path.
#include "extraction/run.hpp"
#include "record_io/free_format/record_values.hpp"
#include "record_io/test_hooks.hpp"
#include "runtime_services/startup.hpp"
#include "runtime_services/termination.hpp"

int main() {
  record_values::set_general_path_only(true);
  for_rtl_init_();
  for__run_guarded(run_extraction);
  for_rtl_finish_();
}
