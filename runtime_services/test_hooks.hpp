#pragma once
// Faults on demand in the run-time services, for tests. Built only into the
// test variant of the library (QOR_TEST_HOOKS set); the shipped program has
// none of them, and the allocator's question below folds away.
#include <cstddef>

#if QOR_TEST_HOOKS

// The next `count` requests after `after` more succeed fail.
void for__fail_vm_after(long after, long count);

// Every request of at_least to at_most bytes fails (0, 0: none).
void for__fail_vm_sizes(std::size_t at_least, std::size_t at_most);

// Forgets that the end of the process was claimed, so that a test that took
// a severe end back through platform::set_exit_hook can go on as if the
// process had just started.
void for__reset_process_end_for_tests();

// True when this request of the allocator is to fail.
bool for__vm_request_fails(std::size_t size);

#else
// Always inlined, so that not even an empty copy is left in an unoptimised
// build of the program.
[[gnu::always_inline]] inline bool for__vm_request_fails(std::size_t) { return false; }
#endif
