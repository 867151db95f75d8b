// File services on Windows: CreateFileA with the share mode that lets others
// read a connected file, not write it; full paths by GetFullPathNameA; reads
// and whole writes by ReadFile and WriteFile.
#include "platform/files.hpp"

#include <windows.h>

#include <cstring>

#include "platform/test_hooks.hpp"

namespace platform {
namespace {

HANDLE to_handle(FileHandle handle) { return reinterpret_cast<HANDLE>(handle); }

// The error of a call that failed, never 0: a failure must stay a failure
// even when the system left no number behind.
std::uint32_t last_error_or(DWORD fallback) {
  DWORD error = GetLastError();
  return error != 0 ? error : fallback;
}

}  // namespace

FileHandle open_file(const char* path, Access access, std::uint32_t* error) {
  DWORD desired = access == Access::read_write ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  HANDLE handle = CreateFileA(path, desired, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    *error = last_error_or(ERROR_OPEN_FAILED);
    return no_handle;
  }
  return reinterpret_cast<FileHandle>(handle);
}

// Access denied (a read-only file, a directory) or a write-protected medium.
bool is_access_denied(std::uint32_t error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT;
}

std::uint32_t open_failure_number(std::uint32_t error, bool* keep_error) {
  *keep_error = false;
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return 29;
    case ERROR_TOO_MANY_OPEN_FILES:
      return 30;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return 9;
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_UNIT:
      return 42;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return 10;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
      return 43;
    default:
      // For example a sharing violation (32): its text goes on the system
      // error line.
      *keep_error = true;
      return 30;
  }
}

// The file services themselves refuse wildcards with ERROR_INVALID_NAME, which
// the open reports as 43; nothing is refused here.
bool is_invalid_name(const char*) { return false; }

std::size_t full_path(const char* name, char* out, std::size_t out_size) {
  if (out_size == 0) return 0;
  // On success the length without the NUL; when the area is too small the
  // size it would need, NUL included; 0 on failure.
  DWORD length = GetFullPathNameA(name, static_cast<DWORD>(out_size), out, nullptr);
  if (length == 0 || length >= out_size) return 0;
  return length;
}

bool is_disk_file(FileHandle handle) { return GetFileType(to_handle(handle)) == FILE_TYPE_DISK; }

bool is_stream(FileHandle handle) { return GetFileType(to_handle(handle)) == FILE_TYPE_PIPE; }

std::uint32_t read_file(FileHandle handle, char* buffer, std::uint32_t size, std::uint32_t* got) {
  if (read_fault()) {
    *got = 0;
    return ERROR_READ_FAULT;
  }
  DWORD done = 0;
  SetLastError(0);
  if (!ReadFile(to_handle(handle), buffer, size, &done, nullptr)) {
    *got = 0;
    return last_error_or(ERROR_READ_FAULT);
  }
  *got = done;
  return 0;
}

// ReadFile reports a handle at end of file with ERROR_HANDLE_EOF.
bool is_end_of_file_error(std::uint32_t error) { return error == ERROR_HANDLE_EOF; }

std::uint32_t write_file(FileHandle handle, const char* data, std::uint32_t size, std::uint32_t* written) {
  std::uint32_t ignored = 0;
  if (written == nullptr) written = &ignored;
  *written = 0;
  // A record is written whole: a short write is continued; one that makes no
  // progress would otherwise spin forever, so it is a failure.
  while (size > 0) {
    std::uint32_t request = size;
    WriteFault fault = write_fault(&request);
    if (fault == WriteFault::no_space) return ERROR_DISK_FULL;
    DWORD done = 0;
    SetLastError(0);
    if (fault == WriteFault::stalled) {
      // No progress, as a stalled write makes.
    } else if (!WriteFile(to_handle(handle), data, request, &done, nullptr)) {
      return last_error_or(ERROR_WRITE_FAULT);
    }
    if (done == 0) return last_error_or(ERROR_WRITE_FAULT);
    write_done(static_cast<std::uint32_t>(done));
    data += done;
    size -= done;
    *written += done;
  }
  return 0;
}

std::uint32_t cut_file(FileHandle handle) {
  if (!SetEndOfFile(to_handle(handle))) return last_error_or(ERROR_WRITE_FAULT);
  return 0;
}

std::uint32_t cut_back(FileHandle handle, std::uint32_t count) {
  LARGE_INTEGER move;
  move.QuadPart = -static_cast<LONGLONG>(count);
  if (!SetFilePointerEx(to_handle(handle), move, nullptr, FILE_CURRENT)) return last_error_or(ERROR_SEEK);
  if (!SetEndOfFile(to_handle(handle))) return last_error_or(ERROR_WRITE_FAULT);
  return 0;
}

std::uint32_t close_file(FileHandle handle) {
  if (!CloseHandle(to_handle(handle))) return last_error_or(ERROR_INVALID_HANDLE);
  return 0;
}
}  // namespace platform
