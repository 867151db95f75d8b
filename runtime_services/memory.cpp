#include "runtime_services/memory.hpp"

#include <atomic>
#include <cstdlib>

namespace {
std::atomic<bool> heap_closed;

// Test hook state: requests to pass before failing, and how many to fail.
long vm_pass_before_failure = -1;
long vm_failures_left = 0;
std::size_t vm_failing_from = 0;
std::size_t vm_failing_to = 0;

bool vm_request_fails(std::size_t size) {
  if (vm_failing_to != 0 && size >= vm_failing_from && size <= vm_failing_to) return true;
  if (vm_failures_left <= 0) return false;
  if (vm_pass_before_failure > 0) {
    --vm_pass_before_failure;
    return false;
  }
  --vm_failures_left;
  return true;
}
}  // namespace

void* for__get_vm(std::size_t size) {
  if (heap_closed.load(std::memory_order_relaxed) || vm_request_fails(size)) return nullptr;
  return std::calloc(1, size == 0 ? 1 : size);
}

void* for__realloc_vm(void* block, std::size_t size) {
  if (heap_closed.load(std::memory_order_relaxed) || vm_request_fails(size)) return nullptr;
  return std::realloc(block, size == 0 ? 1 : size);
}

void for__free_vm(void* block) {
  if (!heap_closed.load(std::memory_order_relaxed)) std::free(block);
}

// Signal-safe.
void for__close_heap() { heap_closed.store(true); }

void for__fail_vm_after(long after, long count) {
  vm_pass_before_failure = after;
  vm_failures_left = count;
}

void for__fail_vm_sizes(std::size_t at_least, std::size_t at_most) {
  vm_failing_from = at_least;
  vm_failing_to = at_most;
}
