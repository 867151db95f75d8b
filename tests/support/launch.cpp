/*
 * Runs a program in a child process under chosen starting conditions, and feeds a FIFO from the
 * test's side. The launch forks, and the child applies its settings in a fixed order before exec,
 * while the parent returns at once with the pid and capture files for wait_process to read and
 * close. The feed keeps one descriptor from open to close, so open has to succeed before anything
 * is written.
 */
#include "support/launch.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>

namespace test_support {

RunningProcess start_launch(const Launch& launch) {
  RunningProcess process;
  process.err_fd = anonymous_file("stderr");
  process.out_fd = anonymous_file("stdout");

  pid_t child = fork();
  if (child == 0) {
    reset_child_process_state();
    // After the reset, which would put these back to default; exec keeps an ignored signal
    // ignored.
    for (int signal_number : launch.ignored_signals) ::signal(signal_number, SIG_IGN);
    int null_device = ::open("/dev/null", O_RDONLY);
    dup2(null_device, 0);
    dup2(process.out_fd, 1);
    dup2(launch.standard_error >= 0 ? launch.standard_error : process.err_fd, 2);
    // Nothing else stays open across exec.
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    // Comes after the dup2 calls, which would otherwise reopen a descriptor from 0 to 2 that the
    // launch wants closed.
    for (int fd : launch.closed_descriptors) ::close(fd);
    if (!launch.working_directory.empty() && chdir(launch.working_directory.c_str()) != 0) _exit(127);
    for (const auto& [resource, value] : launch.limits) {
      struct rlimit limit = {value, value};
      if (setrlimit(resource, &limit) != 0) _exit(125);
    }
    std::vector<std::string> argv = {launch.argument_zero.empty() ? launch.program : launch.argument_zero};
    argv.insert(argv.end(), launch.arguments.begin(), launch.arguments.end());
    exec_program(launch.program, argv, launch.environment);
  }
  process.pid = child;
  return process;
}

bool FifoFeed::open(const std::string& path) {
  // A reader that ends early makes the feed's writes fail, not end the test.
  ::signal(SIGPIPE, SIG_IGN);
  // A writer's open without waiting succeeds once a reader has the FIFO open
  // (or is waiting in its open).
  return wait_until([&] {
    fd_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ >= 0) {
      ::fcntl(fd_, F_SETFL, 0);
      return true;
    }
    // ENXIO means no reader yet, so try again; any other error ends the wait, and the negative fd_
    // makes the result false.
    return errno != ENXIO;
  }) && fd_ >= 0;
}

bool FifoFeed::write_in_pieces(const std::string& data, std::size_t max_piece, unsigned pause_us, unsigned seed) {
  std::mt19937 random(seed);
  std::size_t at = 0;
  while (at < data.size()) {
    std::size_t piece = std::uniform_int_distribution<std::size_t>(1, max_piece)(random);
    // The last piece is cut to what remains: with 10 bytes, 8 sent and a draw of 5, it is 2.
    if (piece > data.size() - at) piece = data.size() - at;
    ssize_t done = ::write(fd_, data.data() + at, piece);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    // A short write advances only by the bytes taken, so the next piece starts at the first unsent
    // one.
    at += static_cast<std::size_t>(done);
    if (pause_us != 0) usleep(std::uniform_int_distribution<unsigned>(0, pause_us)(random));
  }
  return true;
}

void FifoFeed::close() {
  if (fd_ >= 0) ::close(fd_);
  // Lets the destructor call close again without closing a descriptor number since reused.
  fd_ = -1;
}

}  // namespace test_support
