// The allocator's faults on demand; built only into the test variant of the
// run-time services.
#include "runtime_services/test_hooks.hpp"

namespace {

// Requests to pass before failing, how many to fail, and the sizes that
// always fail.
long vm_pass_before_failure = -1;
long vm_failures_left = 0;
std::size_t vm_failing_from = 0;
std::size_t vm_failing_to = 0;

}  // namespace

bool for__vm_request_fails(std::size_t size) {
  if (vm_failing_to != 0 && size >= vm_failing_from && size <= vm_failing_to) return true;
  if (vm_failures_left <= 0) return false;
  if (vm_pass_before_failure > 0) {
    --vm_pass_before_failure;
    return false;
  }
  --vm_failures_left;
  return true;
}

void for__fail_vm_after(long after, long count) {
  vm_pass_before_failure = after;
  vm_failures_left = count;
}

void for__fail_vm_sizes(std::size_t at_least, std::size_t at_most) {
  vm_failing_from = at_least;
  vm_failing_to = at_most;
}
