// The reentrancy mode: recorded only, since this system takes no locks.
#include "runtime_services/reentrancy.hpp"

namespace {
int reentrancy_mode = 0;
}  // namespace

int for_set_reentrancy(int mode) {
  int previous = reentrancy_mode;
  reentrancy_mode = mode;
  return previous;
}
