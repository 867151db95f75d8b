#pragma once
// Starting the real program the way a hostile user or a broken machine would:
// standard streams closed, signals ignored at launch, resource limits, another
// argument zero, standard error on a given descriptor. POSIX only.
#include <sys/resource.h>

#include <string>
#include <utility>
#include <vector>

#include "support/test_support.hpp"

namespace test_support {

struct Launch {
  std::string program;
  std::string argument_zero;  // empty: the program's path
  std::vector<std::string> arguments;              // after argument zero
  std::string working_directory;
  std::vector<std::string> environment;            // added to PATH and LANG
  std::vector<int> closed_descriptors;             // closed in the child before exec
  std::vector<int> ignored_signals;                // SIG_IGN in the child
  std::vector<std::pair<int, rlim_t>> limits;      // soft and hard limit of each resource
  int standard_error = -1;                         // -1: a file read back as ProcessResult::standard_error
};

// The steps of a child process that the helpers share. A fresh temporary
// file under TMPDIR, already unlinked: it goes with its last descriptor.
int anonymous_file(const char* kind);
// In the child: every signal at its default action, none blocked, no core file.
void reset_child_process_state();
// In the child: execs program with argv and a minimal environment (PATH,
// LANG) plus environment; exits 127 when the exec fails.
[[noreturn]] void exec_program(const std::string& program, std::vector<std::string> argv,
                               const std::vector<std::string>& environment);

// Starts the launch; the child's standard input is the null device unless
// closed. Wait with wait_process.
RunningProcess start_launch(const Launch& launch);

// A FIFO writer that holds its end open until told to close it.
class FifoFeed {
 public:
  // Waits until a reader has the FIFO open (false when none comes).
  bool open(const std::string& path);
  // Writes the bytes in pieces of random sizes from 1 to max_piece, with a
  // pause of up to pause_us microseconds after each one.
  bool write_in_pieces(const std::string& data, std::size_t max_piece, unsigned pause_us, unsigned seed);
  void close();
  ~FifoFeed() { close(); }

 private:
  int fd_ = -1;
};

}  // namespace test_support
