// Standard error, environment and process end on Windows.
#include "platform/process.hpp"
#include "platform/test_hooks.hpp"
#include "platform/text_stream.hpp"

#include <windows.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// Signal-safe: WriteFile only.
void write_all(HANDLE handle, const char* data, std::size_t size) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  while (size > 0) {
    DWORD done = 0;
    if (!WriteFile(handle, data, static_cast<DWORD>(size), &done, nullptr) || done == 0) return;
    data += done;
    size -= done;
  }
}

// Signal-safe, allocation-free.
void write_text_stream(HANDLE handle, const char* text, std::size_t length) {
  write_as_text(text, length, [handle](const char* data, std::size_t size) { write_all(handle, data, size); });
}

// Handles of the file services are multiples of 4 well below INT_MAX; the
// text file numbers of the interface are those values. Signal-safe.
HANDLE text_handle(int handle) { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(handle)); }

// ASCII letters compared without case, as the system compares variable
// names. Signal-safe.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// Signal-safe.
void write_text(int handle, const char* text, std::size_t length) {
  if (handle < 0) return;
  write_text_stream(text_handle(handle), text, length);
}

// Signal-safe: the handle is fetched for every write, so that a redirection
// takes effect at once.
void write_standard_error(const char* text, std::size_t length) {
  write_text_stream(GetStdHandle(STD_ERROR_HANDLE), text, length);
}

// Signal-safe. Appending access: every write goes to the file's end, also
// when another process appends to it meanwhile.
int open_append_text(const char* path) {
  HANDLE handle = CreateFileA(path, FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return no_text_file;
  auto value = reinterpret_cast<std::intptr_t>(handle);
  if (value < 0 || value > INT_MAX) {
    CloseHandle(handle);
    return no_text_file;
  }
  return static_cast<int>(value);
}

// Signal-safe.
void close_text(int handle) {
  if (handle >= 0) CloseHandle(text_handle(handle));
}

// Signal-safe. The handle that standard error had before is left open: it is
// the console's or the parent's.
bool redirect_standard_error(const char* path) {
  int handle = open_append_text(path);
  if (handle == no_text_file) return false;
  if (!SetStdHandle(STD_ERROR_HANDLE, text_handle(handle))) {
    close_text(handle);
    return false;
  }
  return true;
}

// Signal-safe: walks the C library's copy of the environment itself; this
// program never changes its environment. Names compare without case, as the
// system's do.
const char* environment_value(const char* name) {
  std::size_t length = std::strlen(name);
  for (char** entry = _environ; entry != nullptr && *entry != nullptr; ++entry) {
    const char* candidate = *entry;
    std::size_t i = 0;
    while (i < length && candidate[i] != '\0' && lower(candidate[i]) == lower(name[i])) ++i;
    if (i == length && candidate[length] == '=') return candidate + length + 1;
  }
  return nullptr;
}

// The system's text comes with its own CR LF, which the caller writes as it
// stands.
bool system_error_text(std::uint32_t error, char* out, std::size_t out_size) {
  if (out_size < 2) return false;
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                                MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), out, static_cast<DWORD>(out_size), nullptr);
  if (length == 0) return false;
  out[length < out_size ? length : out_size - 1] = '\0';
  return true;
}

// Not signal-safe: start-up. Files are reached by handles, not by the lowest
// free number: nothing to do.
void open_closed_standard_streams() {}

// Signal-safe. The whole 32-bit status reaches the parent.
[[noreturn]] void exit_process(std::uint32_t status) {
  run_exit_hook(status);
  ExitProcess(status);
}

// Console programs write text lines ended by CR LF.
bool write_standard_output(const char* text, std::size_t length) {
  HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  bool written = true;
  write_as_text(text, length, [handle, &written](const char* data, std::size_t size) {
    while (written && size > 0) {
      DWORD done = 0;
      if (!WriteFile(handle, data, static_cast<DWORD>(size), &done, nullptr) || done == 0) {
        written = false;
        return;
      }
      data += done;
      size -= done;
    }
  });
  return written;
}

}  // namespace platform
