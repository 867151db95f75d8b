#include "runtime_services/run_head.hpp"

#include "runtime_services/diagnostics.hpp"
#include "runtime_services/env_switch.hpp"

namespace {
// Read through volatile, so that the compiler cannot fold the division away
// and the processor really performs it.
volatile double dividend = 4195835.0;
volatile double divisor = 3145727.0;
int reentrancy_mode = 0;
}  // namespace

void for_check_flawed_pentium() {
  double x = dividend;
  double y = divisor;
  double remainder = x - (x / y) * y;
  if (remainder != 0.0 && !for_check_env_name("FOR_RUN_FLAWED_PENTIUM")) {
    for__issue_diagnostic(severe_code(err_flawed_divide), 0);
  }
}

int for_set_reentrancy(int mode) {
  int previous = reentrancy_mode;
  reentrancy_mode = mode;
  return previous;
}
