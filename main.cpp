// The program's entry routine: start-up, then the extraction run, which never
// returns.
#include "runtime_services/termination.hpp"

int main() {
  for_stop_core(nullptr, 0, 0);
}
