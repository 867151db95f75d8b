/*
 * Puts one flag, never reset once set, in front of calloc, realloc and free; a size of 0 becomes
 * 1, so that null means failure alone.
 */
#include "runtime_services/memory.hpp"

#include <atomic>
#include <cstdlib>

#include "runtime_services/test_hooks.hpp"

namespace {
std::atomic<bool> heap_closed;
}  // namespace

void* for__get_vm(std::size_t size) {
  if (heap_closed.load(std::memory_order_relaxed) || for__vm_request_fails(size)) return nullptr;
  return std::calloc(1, size == 0 ? 1 : size);
}

// A null return leaves the old block allocated and still the caller's; bytes added by growth are
// not zeroed.
void* for__realloc_vm(void* block, std::size_t size) {
  if (heap_closed.load(std::memory_order_relaxed) || for__vm_request_fails(size)) return nullptr;
  return std::realloc(block, size == 0 ? 1 : size);
}

void for__free_vm(void* block) {
  if (!heap_closed.load(std::memory_order_relaxed)) std::free(block);
}

// Signal-safe.
void for__close_heap() { heap_closed.store(true); }
