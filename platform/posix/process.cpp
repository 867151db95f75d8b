// Standard error, environment and process end on POSIX.
#include "platform/process.hpp"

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

// Signal-safe: converts through a small stack buffer.
void write_standard_error(const char* text, std::size_t length) {
  char out[1024];
  std::size_t used = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (used + 2 > sizeof out) {
      write_all(2, out, used);
      used = 0;
    }
    if (text[i] == '\n') out[used++] = '\r';
    out[used++] = text[i];
  }
  write_all(2, out, used);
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

// Signal-safe.
[[noreturn]] void exit_process(std::uint32_t status) { ::_exit(static_cast<int>(status & 0xFFu)); }

}  // namespace platform
