#pragma once
// The two conventional arguments. "--help" or "--version" as the only
// argument writes its text to standard output and ends the program before
// its run: no file is opened or created. Every other argument list,
// including these words among others, is left to the run, which ignores it.
#include <optional>

// The exit status when the arguments were answered: 0, or 1 when standard
// output refused the text. Empty when the run is to start.
std::optional<int> answer_conventional_argument(int argc, const char* const* argv);
