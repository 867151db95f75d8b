// The helpers' POSIX parts: temporary directories under TMPDIR, child
// processes by fork and exec, and the unprivileged user.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/launch.hpp"
#include "support/test_support.hpp"

namespace test_support {
namespace {

// The uid (and gid) of the user that owns nothing of the tests' files.
constexpr int unprivileged_id = 65534;

// The system's temporary directory: TMPDIR when it is set.
std::string temporary_directory() {
  const char* base = std::getenv("TMPDIR");
  return base != nullptr && *base != '\0' ? base : "/tmp";
}

// Gives up root for uid: its group, no supplementary groups.
bool become_user(int uid) {
  return setgroups(0, nullptr) == 0 && setgid(static_cast<gid_t>(uid)) == 0 && setuid(static_cast<uid_t>(uid)) == 0;
}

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

// A fresh temporary file that is already unlinked: it goes with its last descriptor.
int anonymous_file(const char* kind) {
  std::string pattern = temporary_directory() + "/qortimes-" + kind + "-XXXXXX";
  int fd = mkstemp(pattern.data());
  if (fd < 0) {
    std::perror("mkstemp");
    std::abort();
  }
  unlink(pattern.c_str());
  return fd;
}

void reset_child_process_state() {
  // Dispositions and mask as a fresh login would have them: a runner started
  // in the background has SIGINT and SIGQUIT ignored, and exec keeps that.
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) ::signal(signal_number, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct rlimit no_core = {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
}

#ifdef QOR_TARGET_EMULATOR
namespace {
// The machine an ELF program is for (bytes 18 and 19 of its header); empty
// when the file is no ELF program.
std::string elf_machine(const char* path) {
  char header[20];
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  ssize_t got = ::read(fd, header, sizeof header);
  ::close(fd);
  if (got != static_cast<ssize_t>(sizeof header) || std::memcmp(header, "\x7f" "ELF", 4) != 0) return "";
  return std::string(header + 18, 2);
}
}  // namespace
#endif

[[noreturn]] void exec_program(const std::string& program, std::vector<std::string> argv,
                               const std::vector<std::string>& environment) {
  std::string executed = program;
#ifdef QOR_TARGET_EMULATOR
  // A cross build's test runs under the emulator, and so must the programs of
  // its own machine that it starts (the host's programs, such as sh, run as
  // they are). The emulator passes argument zero on.
  const std::string machine = elf_machine(program.c_str());
  if (!machine.empty() && machine == elf_machine("/proc/self/exe")) {
    std::vector<std::string> emulated = {QOR_TARGET_EMULATOR, "-L", QOR_TARGET_ROOT, "-0",
                                         argv.empty() ? program : argv[0], program};
    if (!argv.empty()) emulated.insert(emulated.end(), argv.begin() + 1, argv.end());
    argv = emulated;
    executed = QOR_TARGET_EMULATOR;
  }
#endif
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "LANG=C"};
  for (const auto& entry : environment) env.push_back(entry);
  std::vector<char*> envp;
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<char*> argp;
  for (auto& arg : argv) argp.push_back(arg.data());
  argp.push_back(nullptr);
  execve(executed.c_str(), argp.data(), envp.data());
  _exit(127);
}

TempDir::TempDir() {
  std::string pattern = temporary_directory() + "/qortimes-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  path_ = pattern;
  // Tests that drop to an unprivileged user must still be able to work here.
  chmod(path_.c_str(), 0777);
}

bool death_tests_compare_bytes() { return true; }

void set_environment(const std::string& name, const std::string& value) { setenv(name.c_str(), value.c_str(), 1); }

RunningProcess start_process(const std::vector<std::string>& argv, const ProcessOptions& options) {
  RunningProcess process;
  process.err_fd = anonymous_file("stderr");
  process.out_fd = anonymous_file("stdout");
  int in_pipe[2];
  if (pipe(in_pipe) != 0) std::abort();

  pid_t child = fork();
  if (child == 0) {
    reset_child_process_state();
    dup2(in_pipe[0], 0);
    close(in_pipe[0]);
    close(in_pipe[1]);
    dup2(process.out_fd, 1);
    dup2(process.err_fd, 2);
    if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0) _exit(127);
    if (options.uid >= 0 && !become_user(options.uid)) _exit(126);
    exec_program(argv[0], argv, options.environment);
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

std::string why_permission_bits_cannot_be_checked(const std::string& directory) {
  if (geteuid() != 0) return "";
  // Root passes every permission bit: a child that checks them becomes the
  // unprivileged user, who must be able to work in the directory.
  pid_t child = fork();
  if (child == 0) {
    if (!become_user(unprivileged_id)) _exit(1);
    _exit(access(directory.c_str(), R_OK | W_OK | X_OK) == 0 ? 0 : 2);
  }
  int status = 0;
  while (child > 0 && waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  if (child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 2) {
    return "the unprivileged user (uid " + std::to_string(unprivileged_id) + ") cannot work in " + directory;
  }
  return "root cannot become the unprivileged user (uid " + std::to_string(unprivileged_id) +
         ") that permission bits bind";
}

bool submit_to_permission_bits() { return geteuid() != 0 || become_user(unprivileged_id); }

}  // namespace test_support
