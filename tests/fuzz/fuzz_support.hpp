#pragma once
// What every fuzz target shares: a scratch directory, quiet diagnostics, and
// a severe diagnostic's orderly end taken back as an outcome.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

// Once per process: diagnostics off standard error, no traceback, the exit
// hook armed, a scratch directory made under TMPDIR (removed at exit).
void initialise();

// The scratch directory, absolute, without a trailing separator.
const std::string& scratch();

// Writes bytes to a file (created or emptied).
void write_file(const std::string& path, const std::uint8_t* data, std::size_t size);

// Reports a finding and aborts, so that libFuzzer saves the input.
[[noreturn]] void finding(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Armed while run_to_end runs a body: the exit hook jumps back here.
extern std::jmp_buf* end_jump;
extern volatile std::uint32_t end_status;
std::uint32_t after_end();

// Runs body. True when it returned; false when the process end was asked for
// (a severe diagnostic), with the error number of its exit status, the code
// 0xC0000000 + N, in *status. Nothing with a
// destructor may live in the frames the jump leaves: the run-time layer's
// statements are plain procedures, and the body is a lambda of the target.
template <class Body>
bool run_to_end(Body&& body, std::uint32_t* status) {
  std::jmp_buf here;
  end_jump = &here;
  if (setjmp(here) == 0) {
    body();
    end_jump = nullptr;
    return true;
  }
  end_jump = nullptr;
  *status = after_end();
  return false;
}

// After an input: no unit may be busy, and every unit is given back, so
// that the next input starts from an empty unit table. When ended is set
// (the process end was taken), no unit may be connected either: the
// termination handler closes them all.
void check_and_discard_units(bool ended);

}  // namespace fuzz
