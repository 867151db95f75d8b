// The faults on demand of every system's file services, and the exit hook;
// built only into the test variant of the platform library.
#include "platform/test_hooks.hpp"

#include <atomic>

namespace platform {
namespace {

// The largest single write, 0 for no limit.
std::uint32_t write_chunk_limit = 0;
// How many writes still make no progress.
std::uint32_t stalled_writes = 0;
// Bytes left before writes fail, reads left before reads fail; negative: off.
std::int64_t write_bytes_before_failure = -1;
std::int64_t reads_before_failure = -1;

std::atomic<void (*)(std::uint32_t)> exit_hook{nullptr};

}  // namespace

void set_write_chunk_limit(std::uint32_t limit) { write_chunk_limit = limit; }

void set_stalled_writes(std::uint32_t count) { stalled_writes = count; }

void set_write_failure_after(std::int64_t bytes) { write_bytes_before_failure = bytes; }

void set_read_failure_after(std::int64_t reads) { reads_before_failure = reads; }

void set_exit_hook(void (*hook)(std::uint32_t status)) { exit_hook.store(hook); }

WriteFault write_fault(std::uint32_t* request) {
  if (write_chunk_limit != 0 && *request > write_chunk_limit) *request = write_chunk_limit;
  if (write_bytes_before_failure >= 0) {
    if (write_bytes_before_failure == 0) return WriteFault::no_space;
    if (*request > write_bytes_before_failure) *request = static_cast<std::uint32_t>(write_bytes_before_failure);
  }
  if (stalled_writes > 0) {
    --stalled_writes;
    return WriteFault::stalled;
  }
  return WriteFault::none;
}

void write_done(std::uint32_t bytes) {
  if (write_bytes_before_failure >= 0) write_bytes_before_failure -= bytes;
}

bool read_fault() {
  if (reads_before_failure < 0) return false;
  if (reads_before_failure-- > 0) return false;
  reads_before_failure = 0;
  return true;
}

// Signal-safe.
void run_exit_hook(std::uint32_t status) {
  if (auto hook = exit_hook.load()) hook(status);
}

}  // namespace platform
