// The run report's system services on POSIX.
#include "platform/run_report_io.hpp"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

// Not signal-safe: getcwd.
std::size_t working_directory(char* out, std::size_t size) {
  if (size == 0 || getcwd(out, size) == nullptr) return 0;
  return std::strlen(out);
}

// Signal-safe: clock_gettime.
std::uint64_t monotonic_nanoseconds() {
  struct timespec now {};
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return 0;
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

// Signal-safe: open, fcntl, write and close only. Opened without waiting,
// so that a FIFO nobody reads fails at once instead of holding the end of
// the run; the write then waits as usual. One write: a regular file's
// O_APPEND write is placed at the end whole, whatever other writers do.
bool append_report_line(const char* path, const char* line, std::size_t length) {
  int fd;
  do {
    fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  int flags = ::fcntl(fd, F_GETFL);
  if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  ssize_t done;
  do {
    done = ::write(fd, line, length);
  } while (done < 0 && errno == EINTR);
  ::close(fd);
  return done == static_cast<ssize_t>(length);
}

// Signal-safe.
std::uint32_t delivered_exit_status(std::uint32_t status) { return status & 0xFFu; }

}  // namespace platform
