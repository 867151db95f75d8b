// --help and --version.
#include "extraction/command_line.hpp"

#include <cstring>

#include "platform/process.hpp"

#ifndef QORTIMES_VERSION
#error "QORTIMES_VERSION comes from the build (the project's version)"
#endif

namespace {

// Answers a lone --version or --help from two fixed texts and reports through an optional whether
// it did. The argument is compared exactly, the matching text goes to standard output in one
// write, and the result of that write becomes the exit status. An empty result means that nothing
// was written.
constexpr char version_text[] =
    "qortimes " QORTIMES_VERSION "\n"
    "Extracts the block headers of a raw data file into a times file; a\n"
    "reimplementation of a legacy console utility.\n";

// Adjacent literals join into one array, so each line needs its own newline. The array type
// matters: the length written is taken with sizeof, which on a pointer would give the pointer's
// size.
constexpr char help_text[] =
    "Usage: qortimes\n"
    "       qortimes --help | --version\n"
    "\n"
    "Run in the working directory of one data set; other arguments are ignored.\n"
    "Reads the control file qor.inp: record 1 holds the name prefix (columns\n"
    "1-3) and the name tag (columns 7-8), the next record the set number.\n"
    "Reads the raw data file <prefix><tag><NNN>.raw and writes the times file\n"
    "times<NNN>.dat, one record per data block (NNN: the set number, 3 digits).\n"
    "\n"
    "Exit status: 0 at the normal end, also when the raw data file cannot be\n"
    "opened or the set number is outside 0..999 (a quiet stop: no times file\n"
    "is written). A failure writes \"forrtl: severe (N): ...\" to standard\n"
    "error and a traceback; the status is N (0xC0000000 + N on Windows).\n"
    "\n"
    "Environment switches (on when the value begins with t, T, y or Y, or is\n"
    "digits only, not all zeros; \"-1\" and \"1 \" are off):\n"
    "  FOR_DISABLE_STACK_TRACE         no traceback after a diagnostic\n"
    "  FOR_ENABLE_VERBOSE_STACK_TRACE  a raw dump of each call instead\n"
    "  FOR_DISABLE_DIAGNOSTIC_DISPLAY  no diagnostics on standard error\n"
    "  FOR_IGNORE_EXCEPTIONS           no diagnostic for a processor fault\n"
    "  FOR_GENERATE_DEBUG_EXCEPTION    a severe failure raises a debug exception\n"
    "  FOR__IS_DEBUGGER_PRESENT        stop at a breakpoint after a diagnostic\n"
    "  FOR_RUN_FLAWED_PENTIUM          run even when the divide check fails\n"
    "  FOR_NOERROR_DIALOGS             no system error dialog boxes (Windows)\n"
    "File names:\n"
    "  FOR_DIAGNOSTIC_LOG_FILE=FILE    diagnostics are also appended to FILE\n"
    "  FORT0=FILE                      standard error goes to FILE from the\n"
    "                                  first diagnostic on\n"
    "  QORTIMES_REPORT=FILE            each run appends one line of JSON to FILE\n"
    "                                  at its end: the set, blocks, records,\n"
    "                                  cap_reached, mid_block, end, status, ...\n"
    "\n"
    "The manual: man qortimes (on Windows qortimes.txt beside the program).\n";

}  // namespace

// A caller must tell an empty result from a held 0: the optional tests true even when the status
// inside it is 0.
std::optional<int> answer_conventional_argument(int argc, const char* const* argv) {
  // The count includes the program name, so 2 means one argument. The null test must come before
  // the comparisons, which read the string.
  if (argc != 2 || argv[1] == nullptr) return std::nullopt;
  bool written;
  if (std::strcmp(argv[1], "--version") == 0) {
    // One less than the array size, to leave out the terminating null character.
    written = platform::write_standard_output(version_text, sizeof version_text - 1);
  } else if (std::strcmp(argv[1], "--help") == 0) {
    written = platform::write_standard_output(help_text, sizeof help_text - 1);
  } else {
    // A near match such as "--Help" also ends here.
    return std::nullopt;
  }
  return written ? 0 : 1;
}
