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
