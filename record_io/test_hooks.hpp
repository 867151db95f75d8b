#pragma once
// Hooks of the record layer, for tests: the record path of free-format input
// turned off. Built only into the test variant of the library
// (QOR_TEST_HOOKS set); the shipped program has none.

#if QOR_TEST_HOOKS

namespace record_values {

// Every element takes the general path (false: the default).
void set_general_path_only(bool general_only);

}  // namespace record_values

#endif
