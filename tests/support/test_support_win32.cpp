// The helpers' Windows parts: temporary directories by the system's
// temporary path, child processes by CreateProcessA, whose whole 32-bit exit
// status is the result's exit_status.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "support/test_support.hpp"

namespace test_support {
namespace {

// An inheritable handle on a fresh temporary file that is removed when its
// last handle is closed.
HANDLE temporary_file() {
  char directory[MAX_PATH + 1];
  char path[MAX_PATH + 1];
  if (GetTempPathA(sizeof directory, directory) == 0 || GetTempFileNameA(directory, "qor", 0, path) == 0) {
    std::abort();
  }
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) std::abort();
  return file;
}

std::string drain(HANDLE file) {
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  std::string out;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) out.append(buffer, got);
  return out;
}

// One argument quoted by the rules the C library uses to split a command line.
void append_quoted(std::string& line, const std::string& argument) {
  if (!line.empty()) line += ' ';
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) {
    line += argument;
    return;
  }
  line += '"';
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, '\\');
  line += '"';
}

// The environment block: the few variables a process needs to start, then
// the test's own, each NUL-terminated, the block ended by one more NUL.
std::string environment_block(const std::vector<std::string>& extra) {
  std::string block;
  for (const char* name : {"SystemRoot", "windir", "PATH", "TEMP", "TMP"}) {
    const char* value = std::getenv(name);
    if (value != nullptr) block += std::string(name) + "=" + value + '\0';
  }
  for (const auto& entry : extra) block += entry + '\0';
  block += '\0';
  return block;
}

}  // namespace

TempDir::TempDir() {
  char directory[MAX_PATH + 1];
  if (GetTempPathA(sizeof directory, directory) == 0) std::abort();
  for (unsigned attempt = 0;; ++attempt) {
    char name[MAX_PATH + 64];
    std::snprintf(name, sizeof name, "%sqortimes-test-%lu-%u", directory, GetCurrentProcessId(), attempt);
    if (CreateDirectoryA(name, nullptr)) {
      path_ = name;
      return;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS || attempt > 1000) std::abort();
  }
}

bool death_tests_compare_bytes() { return false; }

// The C library's copy of the environment, which the run-time layer reads.
void set_environment(const std::string& name, const std::string& value) {
  static_cast<void>(_putenv((name + "=" + value).c_str()));
}

RunningProcess start_process(const std::vector<std::string>& argv, const ProcessOptions& options) {
  RunningProcess process;
  HANDLE error_file = temporary_file();
  HANDLE output_file = temporary_file();
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE input_read = nullptr;
  HANDLE input_write = nullptr;
  if (!CreatePipe(&input_read, &input_write, &inherit, 0)) std::abort();
  SetHandleInformation(input_write, HANDLE_FLAG_INHERIT, 0);

  std::string line;
  for (const auto& argument : argv) append_quoted(line, argument);
  std::string environment = environment_block(options.environment);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input_read;
  startup.hStdOutput = output_file;
  startup.hStdError = error_file;
  PROCESS_INFORMATION info{};
  const char* directory = options.working_directory.empty() ? nullptr : options.working_directory.c_str();
  if (!CreateProcessA(argv[0].c_str(), line.data(), nullptr, nullptr, TRUE, 0, environment.data(), directory, &startup,
                      &info)) {
    std::fprintf(stderr, "cannot start %s: error %lu\n", argv[0].c_str(), GetLastError());
    std::abort();
  }
  CloseHandle(info.hThread);
  CloseHandle(input_read);
  if (!options.standard_input.empty()) {
    DWORD written = 0;
    WriteFile(input_write, options.standard_input.data(), static_cast<DWORD>(options.standard_input.size()), &written,
              nullptr);
  }
  CloseHandle(input_write);
  process.process = info.hProcess;
  process.pid = static_cast<int>(info.dwProcessId);
  process.err_handle = error_file;
  process.out_handle = output_file;
  return process;
}

ProcessResult wait_process(RunningProcess& process) {
  ProcessResult result;
  WaitForSingleObject(process.process, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.process, &status);
  result.exit_status = static_cast<int>(status);
  result.standard_error = drain(process.err_handle);
  result.standard_output = drain(process.out_handle);
  CloseHandle(process.err_handle);
  CloseHandle(process.out_handle);
  CloseHandle(process.process);
  process = RunningProcess{};
  return result;
}

}  // namespace test_support
