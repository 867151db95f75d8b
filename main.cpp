// The program's entry routine: the extraction run, which ends the process
// itself. Arguments are ignored.
#include "extraction/run.hpp"

int main() { run_extraction(); }
