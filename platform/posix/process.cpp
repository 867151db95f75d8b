// Standard error, environment and process end on POSIX.
#include "platform/process.hpp"
#include "platform/test_hooks.hpp"
#include "platform/text_stream.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <type_traits>

#include "platform/posix/posix_errors.hpp"

namespace platform {
namespace {

// Signal-safe.
void write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t done = ::write(fd, data, size);
    if (done < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (done == 0) return;
    data += done;
    size -= static_cast<std::size_t>(done);
  }
}

}  // namespace

// Signal-safe.
void write_text(int handle, const char* text, std::size_t length) {
  write_as_text(text, length, [handle](const char* data, std::size_t size) { write_all(handle, data, size); });
}

// Signal-safe.
void write_standard_error(const char* text, std::size_t length) { write_text(STDERR_FILENO, text, length); }

// Signal-safe.
int open_append_text(const char* path) {
  int handle;
  do {
    handle = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  } while (handle < 0 && errno == EINTR);
  return handle < 0 ? no_text_file : handle;
}

// Signal-safe.
void close_text(int handle) {
  if (handle >= 0) ::close(handle);
}

// Signal-safe.
bool redirect_standard_error(const char* path) {
  int handle = open_append_text(path);
  if (handle == no_text_file) return false;
  if (handle == STDERR_FILENO) {
    // Standard error was closed, and the file took its place.
    ::fcntl(handle, F_SETFD, 0);
  } else {
    int done;
    do {
      done = ::dup2(handle, STDERR_FILENO);
    } while (done < 0 && errno == EINTR);
    ::close(handle);
    if (done < 0) return false;
  }
  return true;
}

// Signal-safe: walks the environment itself (getenv is not on the list of
// async-signal-safe functions); this program never changes its environment.
const char* environment_value(const char* name) {
  std::size_t length = std::strlen(name);
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=') return *entry + length + 1;
  }
  return nullptr;
}

bool system_error_text(std::uint32_t error, char* out, std::size_t out_size) {
  if (out_size < 2) return false;
  if (error == sharing_violation_error) {
    static const char in_use[] =
        "The process cannot access the file because it is being used by another process.\n";
    std::size_t length = sizeof in_use - 1 < out_size - 1 ? sizeof in_use - 1 : out_size - 1;
    std::memcpy(out, in_use, length);
    out[length] = '\0';
    return true;
  }
  char buffer[256];
  // The XSI form, which fills our buffer, or the GNU form, which may return
  // a static text: handle both by what the call returns.
  auto result = strerror_r(static_cast<int>(error), buffer, sizeof buffer);
  const char* text;
  if constexpr (std::is_same_v<decltype(result), int>) {
    if (result != 0) return false;
    text = buffer;
  } else {
    text = result;
  }
  if (text == nullptr || text[0] == '\0') return false;
  std::size_t length = std::strlen(text);
  if (length + 2 > out_size) length = out_size - 2;
  std::memcpy(out, text, length);
  out[length] = '\n';
  out[length + 1] = '\0';
  return true;
}

// Not signal-safe: start-up, before any other file is opened.
void open_closed_standard_streams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int null_device;
    do {
      null_device = ::open("/dev/null", O_RDWR | O_NOCTTY);
    } while (null_device < 0 && errno == EINTR);
    if (null_device < 0) return;
    // The lower descriptors are open, so open took this number; any other is
    // moved there.
    if (null_device != fd) {
      ::dup2(null_device, fd);
      ::close(null_device);
    }
  }
}

// Signal-safe.
[[noreturn]] void exit_process(std::uint32_t status) {
  run_exit_hook(status);
  ::_exit(static_cast<int>(status & 0xFFu));
}

// A closed pipe ends the process by SIGPIPE, as it ends any tool, unless
// SIGPIPE is ignored: then the write fails (EPIPE).
bool write_standard_output(const char* text, std::size_t length) {
  while (length > 0) {
    ssize_t done = ::write(STDOUT_FILENO, text, length);
    if (done < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (done == 0) return false;
    text += done;
    length -= static_cast<std::size_t>(done);
  }
  return true;
}

}  // namespace platform
