// The program's entry routine: start-up, then the extraction run inside the
// exception handling. The run ends the process itself; should it come back,
// or be left through a handled exception, the entry routine's end follows.
// Arguments are ignored.
#include "extraction/run.hpp"
#include "runtime_services/startup.hpp"

int main() {
  for_rtl_init_();
  for__run_guarded(run_extraction);
  for_rtl_finish_();
}
