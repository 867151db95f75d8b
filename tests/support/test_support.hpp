#pragma once
// Helpers for tests that work on real files and real processes.
#include <functional>
#include <string>
#include <vector>

namespace test_support {

// A fresh directory under the system's temporary directory (on POSIX TMPDIR
// when it is set, else /tmp), removed with its contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // A name in the directory, joined by the system's path separator.
  std::string file(const std::string& name) const;

 private:
  std::string path_;
};

void write_file(const std::string& path, const std::string& content);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);

// Whether a death test sees the child's exit status and standard error as a
// parent on POSIX does: the low 8 bits, the bytes as written, the parent's
// temporary directory. On Windows the child re-runs the test from its start
// (in a directory of its own), its status is the whole 32 bits and its
// standard error is read back as text, CR LF folded; there the tests of real
// programs check those bytes instead.
bool death_tests_compare_bytes();

// Sets a variable of this process's environment.
void set_environment(const std::string& name, const std::string& value);

struct ProcessResult {
  int exit_status = -1;   // the status when the process exited normally (Windows: the whole 32 bits)
  int term_signal = 0;    // the signal that ended it, 0 when it exited
  std::string standard_error;
  std::string standard_output;
};

struct ProcessOptions {
  std::string working_directory;
  std::vector<std::string> environment;  // "NAME=value", added to a minimal environment
  int uid = -1;                          // run as this user when >= 0
  std::string standard_input;
};

// Runs a program with arguments and waits for it. The child starts with every
// signal at its default action and none blocked, whatever the test runner
// inherited, and writes no core file.
ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options);

// A started process that has not been waited for yet.
struct RunningProcess {
  int pid = -1;
  int err_fd = -1;
  int out_fd = -1;
  // Windows: the process and the files that take its output.
  void* process = nullptr;
  void* err_handle = nullptr;
  void* out_handle = nullptr;
};

RunningProcess start_process(const std::vector<std::string>& argv, const ProcessOptions& options);
ProcessResult wait_process(RunningProcess& process);

// Calls condition until it holds; false when it still does not after a very
// long while (a hung program), so that a test fails instead of hanging.
bool wait_until(const std::function<bool()>& condition);

#ifndef _WIN32
// Permission bits bind every user but root; root checks them in a child that
// becomes an unprivileged user. Empty when a test of them can run here with
// its files in directory, else why it cannot.
std::string why_permission_bits_cannot_be_checked(const std::string& directory);

// In a child: becomes a user whom permission bits bind (root becomes the
// unprivileged user, any other user stays itself); false when that fails.
bool submit_to_permission_bits();
#endif

}  // namespace test_support
