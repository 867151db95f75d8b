// The divide check: one division whose flawed result is known.
#include "runtime_services/flawed_divide_check.hpp"

#include "runtime_services/diagnostics.hpp"
#include "runtime_services/env_switch.hpp"

namespace {
// Read through volatile, so that the compiler cannot fold the division away
// and the processor really performs it. A flawed divider gets the quotient
// of this pair wrong in its fourth significant digit.
volatile double dividend = 4195835.0;
volatile double divisor = 3145727.0;
}  // namespace

// The product and the difference round one at a time (the build fuses no
// multiply and add): fused, the exact remainder of even the right quotient
// is not 0.
bool for__quotient_is_flawed(double quotient) {
  double x = dividend;
  double y = divisor;
  return x - quotient * y != 0.0;
}

void for_check_flawed_pentium() {
  double x = dividend;
  double y = divisor;
  if (for__quotient_is_flawed(x / y) && !for_check_env_name("FOR_RUN_FLAWED_PENTIUM")) {
    for__issue_diagnostic(severe_code(err_flawed_divide), 0);
  }
}
