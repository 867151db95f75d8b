// The program's entry routine: start-up, then the extraction run inside the
// exception handling. The run ends the process itself; should it come back,
// or be left through a handled exception, the entry routine's end follows.
// Arguments are ignored, but for --help or --version alone, answered before
// the run (start-up, reached already from the process's initialisers, opens
// no file).
#include "extraction/command_line.hpp"
#include "extraction/run.hpp"
#include "runtime_services/startup.hpp"
#include "runtime_services/termination.hpp"

int main(int argc, char** argv) {
  if (auto status = answer_conventional_argument(argc, argv)) return *status;
  for_rtl_init_();
  for__run_guarded(run_extraction);
  for_rtl_finish_();
}
