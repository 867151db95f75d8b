// A helper of the end-to-end runner on Windows (under wine the Linux exit
// status of a process is only 8 bits, and sharing is the share mode of
// CreateFileA, which only another Windows process can hold).
//
//   windows_helper status FILE PROGRAM [ARGS...]
//       runs PROGRAM with the helper's standard handles, environment and
//       working directory, and writes its whole 32-bit exit status, in
//       decimal, to FILE; exits with the same status.
//   windows_helper hold FILE
//       opens FILE for reading and writing, letting others only read it,
//       writes "held" and a line end to standard output and keeps the file
//       open until standard input ends.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// One argument quoted by the rules the C library uses to split a command line.
void append_quoted(std::string& line, const char* argument) {
  if (!line.empty()) line += ' ';
  if (argument[0] != '\0' && std::strpbrk(argument, " \t\"") == nullptr) {
    line += argument;
    return;
  }
  line += '"';
  std::size_t backslashes = 0;
  for (const char* p = argument; *p != '\0'; ++p) {
    if (*p == '\\') {
      ++backslashes;
      continue;
    }
    if (*p == '"') line.append(backslashes * 2 + 1, '\\');
    else line.append(backslashes, '\\');
    backslashes = 0;
    line += *p;
  }
  line.append(backslashes * 2, '\\');
  line += '"';
}

int run_for_status(int argc, char** argv) {
  std::string line;
  for (int i = 2; i < argc; ++i) append_quoted(line, argv[i]);
  STARTUPINFOA startup;
  std::memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process;
  if (!CreateProcessA(argv[2], line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    std::fprintf(stderr, "windows_helper: cannot start %s (error %lu)\n", argv[2], GetLastError());
    return 125;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) return 125;
  std::fprintf(out, "%lu\n", static_cast<unsigned long>(status));
  std::fclose(out);
  return static_cast<int>(status);
}

int hold(const char* path) {
  HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "windows_helper: cannot open %s (error %lu)\n", path, GetLastError());
    return 125;
  }
  std::fputs("held\n", stdout);
  std::fflush(stdout);
  char buffer[64];
  DWORD got = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got > 0) {
  }
  CloseHandle(file);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "status") == 0) return run_for_status(argc - 1, argv + 1);
  if (argc == 3 && std::strcmp(argv[1], "hold") == 0) return hold(argv[2]);
  std::fputs("usage: windows_helper status FILE PROGRAM [ARGS...] | hold FILE\n", stderr);
  return 2;
}
