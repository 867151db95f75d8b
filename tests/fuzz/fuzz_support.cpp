/*
 * Turns a process end asked for inside a run-time statement into a status the fuzz target can
 * examine, and leaves no unit behind between inputs. The exit hook stores the status and jumps to
 * the frame in end_jump; after_end then resets the run-time's end state and checks the code.
 * initialise has to run first, because it installs that hook and makes the directory that scratch
 * returns.
 */
#include "fuzz_support.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <filesystem>

#include "platform/process.hpp"
#include "platform/test_hooks.hpp"
#include "record_io/open_close.hpp"
#include "record_io/unit_table.hpp"
#include "runtime_services/termination.hpp"
#include "runtime_services/test_hooks.hpp"

namespace fuzz {

std::jmp_buf* end_jump = nullptr;
volatile std::uint32_t end_status = 0;

namespace {

std::string scratch_directory;

// The status is stored before the jump, since longjmp never returns here. With end_jump null there
// is no live frame to go back to, so the process aborts.
void exit_hook(std::uint32_t status) {
  end_status = status;
  if (end_jump != nullptr) std::longjmp(*end_jump, 1);
  std::fprintf(stderr, "fuzz: the process end (status %u) was asked for outside a statement\n",
               static_cast<unsigned>(status));
  std::abort();
}

void remove_scratch() {
  if (scratch_directory.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(scratch_directory, ignored);
}

}  // namespace

void initialise() {
  setenv("FOR_DISABLE_DIAGNOSTIC_DISPLAY", "1", 1);
  setenv("FOR_DISABLE_STACK_TRACE", "1", 1);
  unsetenv("FOR_DIAGNOSTIC_LOG_FILE");
  unsetenv("FORT0");
  unsetenv("FOR_GENERATE_DEBUG_EXCEPTION");
  unsetenv("FOR__IS_DEBUGGER_PRESENT");
  platform::set_exit_hook(exit_hook);
  std::error_code error;
  // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable string.
  std::string pattern = (std::filesystem::temp_directory_path(error) / "qorfuzz.XXXXXX").string();
  if (error || mkdtemp(pattern.data()) == nullptr) {
    std::perror("fuzz: no scratch directory");
    std::abort();
  }
  scratch_directory = pattern;
  std::atexit(remove_scratch);
}

const std::string& scratch() { return scratch_directory; }

void write_file(const std::string& path, const std::uint8_t* data, std::size_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) finding("cannot write %s", path.c_str());
  while (size > 0) {
    ssize_t done = ::write(fd, data, size);
    // A zero return counts as failure too, so the loop cannot spin without progress.
    if (done <= 0) finding("cannot write %s", path.c_str());
    data += done;
    size -= static_cast<std::size_t>(done);
  }
  ::close(fd);
}

void finding(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::fputs("FINDING: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
  std::abort();
}

// Example: 0xC000003B passes the mask test and gives 59.
std::uint32_t after_end() {
  for__reset_process_end_for_tests();
  const std::uint32_t status = end_status;
  if ((status & 0xFFFF0000u) != 0xC0000000u) finding("the process ended with %#x, not a severe code", status);
  return status & 0xFFFFu;
}

void check_and_discard_units(bool ended) {
  for (std::int32_t number = lowest_unit; number <= highest_unit; ++number) {
    UnitSlot& slot = unit_slot(number);
    if (slot.busy.load()) finding("unit %d is still busy after the statement ended", number);
    if (slot.unit == nullptr) continue;
    if (ended && slot.unit->connected) finding("unit %d is still connected after the process end", number);
    // Closed with the error branch so that a failure comes back as a status; an end asked for
    // here, outside run_to_end, would abort in the hook.
    StatementContext context{};
    if (for_close(&context, number, branch_err) != 0) finding("the close of unit %d failed", number);
  }
}

}  // namespace fuzz
