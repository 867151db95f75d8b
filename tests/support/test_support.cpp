#include "support/test_support.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace test_support {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/qortimes-test-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  path_ = buffer.data();
  // Tests that drop to an unprivileged user must still be able to work here.
  chmod(path_.c_str(), 0777);
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void write_file(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool file_exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

std::string TempDir::file(const std::string& name) const { return path_ + "/" + name; }

bool death_tests_compare_bytes() { return true; }

void set_environment(const std::string& name, const std::string& value) { setenv(name.c_str(), value.c_str(), 1); }

namespace {

std::string drain(int fd) {
  std::string out;
  char buffer[65536];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      out.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  return out;
}

}  // namespace

RunningProcess start_process(const std::vector<std::string>& argv, const ProcessOptions& options) {
  RunningProcess process;
  char err_template[] = "/tmp/qortimes-stderr-XXXXXX";
  char out_template[] = "/tmp/qortimes-stdout-XXXXXX";
  process.err_fd = mkstemp(err_template);
  process.out_fd = mkstemp(out_template);
  unlink(err_template);
  unlink(out_template);
  int in_pipe[2];
  if (pipe(in_pipe) != 0) std::abort();

  pid_t child = fork();
  if (child == 0) {
    // Dispositions and mask as a fresh login would have them: a runner started
    // in the background has SIGINT and SIGQUIT ignored, and exec keeps that.
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) ::signal(signal_number, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    dup2(in_pipe[0], 0);
    close(in_pipe[0]);
    close(in_pipe[1]);
    dup2(process.out_fd, 1);
    dup2(process.err_fd, 2);
    if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0) _exit(127);
    if (options.uid >= 0) {
      if (setgid(static_cast<gid_t>(options.uid)) != 0 || setuid(static_cast<uid_t>(options.uid)) != 0) _exit(126);
    }
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "LANG=C"};
    for (const auto& entry : options.environment) env.push_back(entry);
    std::vector<char*> envp;
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (auto& arg : args) argp.push_back(arg.data());
    argp.push_back(nullptr);
    execve(argp[0], argp.data(), envp.data());
    _exit(127);
  }
  process.pid = child;
  close(in_pipe[0]);
  if (!options.standard_input.empty()) {
    ssize_t ignored = write(in_pipe[1], options.standard_input.data(), options.standard_input.size());
    (void)ignored;
  }
  close(in_pipe[1]);
  return process;
}

ProcessResult wait_process(RunningProcess& process) {
  ProcessResult result;
  int status = 0;
  while (waitpid(process.pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.term_signal = WTERMSIG(status);
  lseek(process.err_fd, 0, SEEK_SET);
  lseek(process.out_fd, 0, SEEK_SET);
  result.standard_error = drain(process.err_fd);
  result.standard_output = drain(process.out_fd);
  close(process.err_fd);
  close(process.out_fd);
  process = RunningProcess{};
  return result;
}

ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options) {
  RunningProcess process = start_process(argv, options);
  return wait_process(process);
}

bool wait_until(const std::function<bool()>& condition) {
  for (int attempt = 0; attempt < 60000; ++attempt) {
    if (condition()) return true;
    usleep(1000);
  }
  return condition();
}

int unprivileged_uid() { return 65534; }

}  // namespace test_support
