#pragma once
#include <cstddef>

// Heap memory of the run-time layer; null when it cannot be had (failure 41).
void* for__get_vm(std::size_t size);
void* for__realloc_vm(void* block, std::size_t size);
void for__free_vm(void* block);

// From a processor exception handler on, the allocator is left alone: the
// fault may have struck inside it, holding its lock. Requests then fail and
// nothing is given back (the process is ending). Signal-safe.
void for__close_heap();

// Test hook: the next `count` requests after `after` more succeed fail.
void for__fail_vm_after(long after, long count);

// Test hook: every request of at_least to at_most bytes fails (0, 0: none).
void for__fail_vm_sizes(std::size_t at_least, std::size_t at_most);
