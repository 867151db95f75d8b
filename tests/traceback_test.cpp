// The traceback after a diagnostic and the switches that steer diagnostic
// output, on real processes: the test-only traceback program (which has an
// exception information block of its own) and the real program.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <regex>
#include <string>
#include <vector>

#include "support/test_support.hpp"

using namespace test_support;

namespace {

// The doubled CR is what reaches the pipe or file when a text that already ends in CR LF passes
// through a text stream, which puts a CR before the LF. The expected messages here end this way,
// so a comparison stays exact to the byte.
const std::string message_24 = "forrtl: severe (24): end-of-file during read, unit 1, file file.dat\r\r\n";
const std::string header = "Image              PC        Routine            Line        Source             ";
// The one captured group is the code address, in upper-case hexadecimal with at least 8 digits.
// The image name has to fill exactly 17 characters, so a name that is not padded or cut to that
// width fails the match.
const std::regex row_pattern("[^\r\n]{17}  ([0-9A-F]{8,16})  Unknown {15}Unknown  Unknown");
const std::string verbose_heading = "\r\n\r\nTraceback symbolic or hex stack dump follows:\r\n\r\n";
const std::string register_heading = "Hex Dump Of Exception Record Context Information:\r\n";
constexpr std::size_t text_area_capacity = 16383;  // the area less its closing NUL

ProcessResult run_in(const TempDir& dir, const std::string& program, std::vector<std::string> args,
                     const std::vector<std::string>& environment) {
  // The arguments are taken by value, so the program's path can go in front as argv[0] without
  // changing the caller's list. The child runs in the temporary directory, which is why a relative
  // name such as diagnostics.log in the environment is later found through dir.file().
  args.insert(args.begin(), program);
  ProcessOptions options;
  options.working_directory = dir.path();
  options.environment = environment;
  return run_process(args, options);
}

ProcessResult run_traceback_program(const TempDir& dir, const std::vector<std::string>& args,
                                    const std::vector<std::string>& environment = {}) {
  return run_in(dir, QOR_TRACEBACK_PROGRAM_PATH, args, environment);
}

// A text shorter than the start is no special case: compare() clamps the count to the text's
// length, and the shorter piece then compares unequal.
bool starts_with(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

// The lines of a text whose every line ends in CR LF.
std::vector<std::string> crlf_lines(const std::string& text) {
  // An empty text gives no lines, and "a\r\n\r\n" gives "a" and "". A tail without CR LF is
  // reported and left out of the result. ADD_FAILURE is used because googletest's fatal assertions
  // cannot stand in a function that returns a value.
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      ADD_FAILURE() << "no CR LF after: " << text.substr(at);
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// Checks a standard traceback (header, then 1 to 20 rows) and returns the
// code addresses of its rows.
std::vector<std::string> standard_rows(const std::string& text) {
  // A line that is not a row is reported and skipped, so the addresses can be fewer than the lines
  // after the header. Callers that index the result must first check that it is not empty.
  std::vector<std::string> lines = crlf_lines(text);
  std::vector<std::string> addresses;
  if (lines.empty()) {
    ADD_FAILURE() << "no traceback";
    return addresses;
  }
  EXPECT_EQ(lines[0], header);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::smatch match;
    if (std::regex_match(lines[i], match, row_pattern)) {
      addresses.push_back(match[1]);
    } else {
      ADD_FAILURE() << "not a row: '" << lines[i] << "'";
    }
  }
  EXPECT_GE(addresses.size(), 1u);
  EXPECT_LE(addresses.size(), 20u);
  return addresses;
}

// The text after an expected message line; a failure when it is not there.
std::string after(const std::string& text, const std::string& start) {
  // On a mismatch the empty result lets the caller's own checks go on. The failure is already
  // recorded by then, so a caller that expects an empty rest still fails.
  if (!starts_with(text, start)) {
    ADD_FAILURE() << "does not start with '" << start << "': '" << text.substr(0, 400) << "'";
    return {};
  }
  return text.substr(start.size());
}

// Both parts are regular expression text, so callers escape the dots and brackets of a label. A
// parenthesised value adds a capture group, which shifts the group numbers that verbose_blocks
// reads.
std::string block_line_pattern(const std::string& label, const std::string& value) {
  return label + " +" + value + "\r\n";
}

// The blocks of a verbose traceback, each checked for its labels and values.
struct VerboseBlock {
  // The whole block is kept so that tests can add up sizes and show that no text lies between or
  // after the blocks. The two addresses stay as printed, leading zeros included.
  std::string text;
  std::string pc;
  std::string return_address;
};

// The text is cut at each frame heading and every piece is matched as a whole against one pattern.
// Group 1 is the frame number; the hex groups follow in the order of the loop below, so group 2 is
// the PC and group 3 the return address. Text before the first heading is not looked at; a caller
// that cares has to check it.
std::vector<VerboseBlock> verbose_blocks(const std::string& text) {
  std::string hex = "([0-9A-F]{8,16})";
  std::string pattern = "--------- Frame # ([0-9]+) -+\r\n" + block_line_pattern("Image:", "[^\r\n]+") +
                        block_line_pattern("Routine name:", "Unknown") + block_line_pattern("Source file:", "Unknown") +
                        block_line_pattern("Line number:", "Unknown") + "Info from StackFrame is:\r\n";
  for (const char* name : {"PC", "Return", "Frame", "Stack"}) {
    pattern += block_line_pattern(std::string("  ") + name + "\\.Offset:", hex) +
               block_line_pattern(std::string("  ") + name + "\\.Segment:", "0+") +
               block_line_pattern(std::string("  ") + name + "\\.Mode:", "[A-Za-z]+");
  }
  // These values carry no parentheses, as the segments and modes above carry none, so they are
  // checked for form but add no groups.
  for (int i = 0; i < 4; ++i) pattern += block_line_pattern("  Params\\[" + std::to_string(i) + "\\]:", "[0-9A-F]{8,16}");
  pattern += "\r\n";
  const std::regex block_pattern(pattern);

  std::vector<VerboseBlock> blocks;
  const std::string start = "--------- Frame # ";
  std::size_t at = text.find(start);
  while (at != std::string::npos) {
    // A block reaches to the next heading or to the end of the text. Stray text after a block
    // therefore becomes part of it and makes the match fail.
    std::size_t next = text.find(start, at + start.size());
    std::string block = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
    std::smatch match;
    if (std::regex_match(block, match, block_pattern)) {
      // Frames count from 0, so the number must equal the blocks accepted so far. A block that
      // fails to match is not added, and the numbers after it then disagree as well.
      EXPECT_EQ(match[1], std::to_string(blocks.size()));
      blocks.push_back({block, match[2], match[3]});
    } else {
      ADD_FAILURE() << "not a frame block: '" << block << "'";
    }
    at = next;
  }
  return blocks;
}

// The bytes of a text as they stood in the text area: every CR LF that the
// text stream made of a line feed is one line feed again.
std::size_t area_length(const std::string& written) {
  // Each LF in the captured bytes stands for one added CR, so subtracting the LF count restores
  // the size. For "24\r\r\n" that is 5 - 1 = 4 bytes: the two digits, CR and LF.
  return written.size() - static_cast<std::size_t>(std::count(written.begin(), written.end(), '\n'));
}

// With depth 0 the stack is short, so the count stays below the limit of 20 and the table ends
// because the walk ends. The exit status is the number of the severe diagnostic.
TEST(Traceback, StandardTableFollowsTheSevereMessageLine) {
  TempDir dir;
  ProcessResult result = run_traceback_program(dir, {"severe", "0"});
  EXPECT_EQ(result.exit_status, 24);
  std::vector<std::string> rows = standard_rows(after(result.standard_error, message_24));
  EXPECT_GE(rows.size(), 3u);  // the traceback itself, the issuing, the program's main at least
  EXPECT_LT(rows.size(), 20u);
}

// A depth of 40 puts 41 levels of descend on the stack, well past the limit. standard_rows would
// accept fewer rows, so the exact count is checked here.
TEST(Traceback, AtMostTwentyRows) {
  TempDir dir;
  ProcessResult result = run_traceback_program(dir, {"severe", "40"});
  EXPECT_EQ(result.exit_status, 24);
  EXPECT_EQ(standard_rows(after(result.standard_error, message_24)).size(), 20u);
}

TEST(Traceback, WalkStartsAtTheFaultingInstruction) {
  TempDir dir;
  ProcessResult result = run_traceback_program(dir, {"fault", "3"});
  EXPECT_EQ(result.exit_status, 157);
  // The signal handler prints the faulting address as bare hexadecimal and a line feed; the line
  // feed is cut off here.
  std::string faulting = result.standard_output.substr(0, result.standard_output.find('\n'));
  std::vector<std::string> rows =
      standard_rows(after(result.standard_error, "forrtl: severe (157): Program Exception - access violation\r\r\n"));
  ASSERT_FALSE(rows.empty());
  // Rows pad an address to 8 digits while the handler does not. A 6-digit address gets 8 - 6 = 2
  // zeros; one of 12 digits gets 12 - 12 = 0, since max() keeps the unsigned subtraction from
  // going below zero.
  EXPECT_EQ(rows[0], std::string(std::max<std::size_t>(faulting.size(), 8) - faulting.size(), '0') + faulting);
}

// The program issues error 200 with the reporting flag set, clears the flag and issues error 72.
// Exit status 3 comes from the return in its main, so it also shows that both errors gave control
// back.
TEST(Traceback, ErrorSeverityHasOneOnlyWhileAnExceptionIsBeingReported) {
  TempDir dir;
  ProcessResult result = run_traceback_program(dir, {"error"});
  EXPECT_EQ(result.exit_status, 3);
  std::string rest = after(result.standard_error, "forrtl: error (200): program aborting due to control-C event\r\r\n");
  const std::string second = "forrtl: error (72): floating overflow\r\r\n";
  // The traceback's length is not known, so the second message is located from the end. Without
  // this check the unsigned subtraction below could wrap around.
  ASSERT_GE(rest.size(), second.size());
  EXPECT_EQ(rest.substr(rest.size() - second.size()), second);
  // What remains between the two messages has to be one complete traceback. The returned addresses
  // are not needed; the checks made inside are the point.
  standard_rows(rest.substr(0, rest.size() - second.size()));
}

TEST(Traceback, NoneWithoutTheBlockOrWhenSwitchedOff) {
  // 1, yes and TRUE switch the traceback off; 0, no and an empty value leave it on. The last case
  // shows that switching it off wins over asking for the verbose form.
  const struct {
    const char* mode;
    std::vector<std::string> environment;
    bool traceback;
  } cases[] = {
      {"released", {}, false},
      {"severe", {"FOR_DISABLE_STACK_TRACE=1"}, false},
      {"severe", {"FOR_DISABLE_STACK_TRACE=yes"}, false},
      {"severe", {"FOR_DISABLE_STACK_TRACE=TRUE"}, false},
      {"severe", {"FOR_DISABLE_STACK_TRACE=0"}, true},
      {"severe", {"FOR_DISABLE_STACK_TRACE=no"}, true},
      {"severe", {"FOR_DISABLE_STACK_TRACE="}, true},
      {"severe", {"FOR_DISABLE_STACK_TRACE=1", "FOR_ENABLE_VERBOSE_STACK_TRACE=1"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + (c.environment.empty() ? "" : " " + c.environment[0]));
    TempDir dir;
    ProcessResult result = run_traceback_program(dir, {c.mode, "0"}, c.environment);
    EXPECT_EQ(result.exit_status, 24);
    if (c.traceback) {
      standard_rows(after(result.standard_error, message_24));
    } else {
      EXPECT_EQ(result.standard_error, message_24);
    }
  }
}

TEST(Traceback, WithoutTheTextAreaTheLineAloneThenTheNumberAlone) {
  // The count is text because it is handed over as an argument. The program first takes all the
  // text areas it can get, so the failures hit the requests made for the diagnostic itself: with 1
  // the second request succeeds, with 2 neither does.
  const struct {
    const char* failing_requests;
    std::string written;
  } cases[] = {
      {"1", message_24},  // an area of the line's own size, and no traceback
      {"2", "24"},        // not even that: the number, without prefix or line end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing_requests);
    TempDir dir;
    ProcessResult result = run_traceback_program(dir, {"memory", c.failing_requests});
    EXPECT_EQ(result.exit_status, 24);
    EXPECT_EQ(result.standard_error, c.written);
  }
}

TEST(Traceback, VerboseFormHasOneBlockPerCallToTheOutermost) {
  TempDir dir;
  ProcessResult result = run_traceback_program(dir, {"severe", "0"}, {"FOR_ENABLE_VERBOSE_STACK_TRACE=1"});
  EXPECT_EQ(result.exit_status, 24);
  std::string rest = after(result.standard_error, message_24 + verbose_heading);
  EXPECT_TRUE(starts_with(rest, "--------- Frame # 0 ")) << rest.substr(0, 200);
  // The diagnostic was issued by a plain call and not from a fault, so there are no registers to
  // dump. The verbose form also replaces the standard table instead of adding to it.
  EXPECT_EQ(rest.find(register_heading), std::string::npos);
  EXPECT_EQ(rest.find(header), std::string::npos);
  std::vector<VerboseBlock> blocks = verbose_blocks(rest);
  ASSERT_GE(blocks.size(), 3u);
  std::size_t total = 0;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    total += blocks[i].text.size();
    // A call's return address is its caller's code address.
    if (i + 1 < blocks.size()) {
      EXPECT_EQ(blocks[i].return_address, blocks[i + 1].pc);
    }
  }
  // The blocks together make up the whole rest, so nothing stands before, between or after them.
  EXPECT_EQ(total, rest.size());
  // The outermost call has no caller, and its return address is printed as zeros alone.
  EXPECT_EQ(blocks.back().return_address.find_first_not_of('0'), std::string::npos) << blocks.back().text;
}

TEST(Traceback, VerboseFormGoesOnUntilTheNextBlockWouldNotFit) {
  TempDir dir;
  // 400 nested calls need more blocks than the text area holds, so the end of the area stops the
  // output and not the end of the stack.
  ProcessResult result = run_traceback_program(dir, {"severe", "400"}, {"FOR_ENABLE_VERBOSE_STACK_TRACE=1"});
  EXPECT_EQ(result.exit_status, 24);
  std::vector<VerboseBlock> blocks = verbose_blocks(after(result.standard_error, message_24 + verbose_heading));
  EXPECT_GT(blocks.size(), 20u);
  std::size_t largest = 0;
  for (const auto& block : blocks) largest = std::max(largest, area_length(block.text));
  // The message line and the heading take up room in the same area, so all of standard error is
  // counted and not just the blocks.
  std::size_t used = area_length(result.standard_error);
  // This has to hold before the subtraction below, which is unsigned and would wrap around.
  ASSERT_LE(used, text_area_capacity);
  // The room left may equal the largest block but not exceed it. With a largest block of 700
  // bytes, 700 bytes left pass and 701 fail, the one byte being for a frame number that gains a
  // digit.
  EXPECT_LT(text_area_capacity - used, largest + 1);  // a next block (one digit more at most) would not fit
}

TEST(Traceback, VerboseFormOfAFaultDumpsTheRegistersFirst) {
  TempDir dir;
  ProcessResult result = run_traceback_program(dir, {"fault", "2"}, {"FOR_ENABLE_VERBOSE_STACK_TRACE=1"});
  EXPECT_EQ(result.exit_status, 157);
  std::string faulting = result.standard_output.substr(0, result.standard_output.find('\n'));
  std::string rest = after(result.standard_error,
                           "forrtl: severe (157): Program Exception - access violation\r\r\n" + verbose_heading);
  ASSERT_TRUE(starts_with(rest, register_heading)) << rest.substr(0, 200);
  std::size_t first_block = rest.find("--------- Frame # 0 ");
  ASSERT_NE(first_block, std::string::npos);
  std::string dump = rest.substr(0, first_block);
  EXPECT_NE(dump.find(faulting), std::string::npos) << dump;  // the instruction pointer is among the registers
  std::vector<VerboseBlock> blocks = verbose_blocks(rest.substr(first_block));
  ASSERT_FALSE(blocks.empty());
  // The block pads its address with zeros and the handler does not, so just the last digits are
  // compared: "00401A2C" agrees with "401A2C".
  EXPECT_EQ(blocks[0].pc.substr(blocks[0].pc.size() - faulting.size()), faulting);
}

// Each switch, and their combinations, on the text's way out.
TEST(DiagnosticOutput, LogFileDisplaySwitchAndRedirection) {
  // Files are filled with this line beforehand, so finding it still at the start proves that
  // output is appended and the file is not emptied.
  const std::string earlier = "an earlier line\r\n";
  const struct {
    const char* name;
    bool log;
    bool display_off;
    bool fort0;
    bool stack_trace_off;
  } cases[] = {
      {"log file", true, false, false, false},
      {"log file, display off", true, true, false, false},
      {"log file, display off, no traceback", true, true, false, true},
      {"display off", false, true, false, false},
      {"redirection", false, false, true, false},
      {"redirection and log file", true, false, true, false},
      {"redirection, display off", false, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::vector<std::string> environment;
    if (c.log) {
      write_file(dir.file("diagnostics.log"), earlier);
      environment.push_back("FOR_DIAGNOSTIC_LOG_FILE=" + dir.file("diagnostics.log"));
    }
    if (c.display_off) environment.push_back("FOR_DISABLE_DIAGNOSTIC_DISPLAY=Y");
    if (c.fort0) {
      write_file(dir.file("fort0.txt"), earlier);
      environment.push_back("FORT0=" + dir.file("fort0.txt"));
    }
    if (c.stack_trace_off) environment.push_back("FOR_DISABLE_STACK_TRACE=1");
    ProcessResult result = run_traceback_program(dir, {"severe", "0"}, environment);
    EXPECT_EQ(result.exit_status, 24);

    // What the console would have shown, wherever it went.
    std::string shown = c.fort0 && !c.display_off ? read_file(dir.file("fort0.txt")).substr(earlier.size())
                                                  : result.standard_error;
    // Either switch keeps the console empty: one drops the text, the other sends it to the file.
    if (c.display_off || c.fort0) {
      EXPECT_EQ(result.standard_error, "");
    }
    if (c.display_off) {
      EXPECT_EQ(shown, "");
    } else if (c.stack_trace_off) {
      EXPECT_EQ(shown, message_24);
    } else {
      standard_rows(after(shown, message_24));
    }
    if (c.fort0) {
      // Read at the first output to standard error only.
      std::string fort0 = read_file(dir.file("fort0.txt"));
      EXPECT_TRUE(starts_with(fort0, earlier));
      // With the display off nothing is written to standard error in this run, so the redirection
      // does not come into play and the file keeps its old content.
      if (c.display_off) {
        EXPECT_EQ(fort0, earlier);
      }
    }
    if (c.log) {
      std::string log = after(read_file(dir.file("diagnostics.log")), earlier);
      // The log does not depend on the display switch, but it does follow the traceback switch.
      if (c.stack_trace_off) {
        EXPECT_EQ(log, message_24);
      } else {
        standard_rows(after(log, message_24));
        // With the display on, both copies must agree to the byte. With it off there is no shown
        // text to compare.
        if (!c.display_off) {
          EXPECT_EQ(log, shown);
        }
      }
    }
  }
}

TEST(DiagnosticOutput, FilesThatCannotBeOpenedLeaveStandardErrorAsItWas) {
  // A missing directory, a directory in place of a file and an empty name are tried for both
  // variables. Neither the exit status nor the text on standard error may change.
  const struct {
    const char* name;
    std::string variable;
  } cases[] = {
      {"log file in a missing directory", "FOR_DIAGNOSTIC_LOG_FILE=missing/diagnostics.log"},
      {"log file that is a directory", "FOR_DIAGNOSTIC_LOG_FILE=."},
      {"log file without a name", "FOR_DIAGNOSTIC_LOG_FILE="},
      {"FORT0 in a missing directory", "FORT0=missing/fort0.txt"},
      {"FORT0 that is a directory", "FORT0=."},
      {"FORT0 without a name", "FORT0="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ProcessResult result = run_traceback_program(dir, {"severe", "0"}, {c.variable});
    EXPECT_EQ(result.exit_status, 24);
    standard_rows(after(result.standard_error, message_24));
  }
}

TEST(DiagnosticOutput, FortZeroTakesEveryDiagnosticOfTheRun) {
  TempDir dir;
  // Two diagnostics in one run show that the second follows the first in the file. The traceback
  // is off so that the whole content can be compared exactly.
  ProcessResult result = run_traceback_program(dir, {"error"}, {"FORT0=fort0.txt", "FOR_DISABLE_STACK_TRACE=1"});
  EXPECT_EQ(result.exit_status, 3);
  EXPECT_EQ(result.standard_error, "");
  EXPECT_EQ(read_file(dir.file("fort0.txt")),
            "forrtl: error (200): program aborting due to control-C event\r\r\nforrtl: error (72): floating overflow\r\r\n");
}

// The real program: end of file on a control file that is absent, and a
// times file that refuses its writes.
const char* control_file_message = "forrtl: severe (24): end-of-file during read, unit 1, file ";

// The message line, then the traceback that start-up's exception
// information block brings.
void expect_message_and_traceback(const std::string& text, const std::string& message) {
  standard_rows(after(text, message));
}

// The real program gets no arguments; its input files are found through the working directory.
ProcessResult run_program(const TempDir& dir, const std::vector<std::string>& environment) {
  return run_in(dir, QOR_PROGRAM_PATH, {}, environment);
}

// The form of traceback a case expects, which expect_message_and_trace turns into the fitting
// check.
enum class Trace { standard, verbose, none };

// The text after the message line is the traceback of the expected form.
void expect_message_and_trace(const std::string& text, const std::string& message, Trace trace) {
  std::string rest = after(text, message);
  switch (trace) {
    case Trace::standard:
      standard_rows(rest);
      break;
    case Trace::verbose:
      // The verbose heading must come directly after the message line. Three blocks is a lower
      // bound, as the real program's depth of calls is not fixed here.
      EXPECT_GE(verbose_blocks(after(rest, verbose_heading)).size(), 3u);
      break;
    case Trace::none:
      EXPECT_EQ(rest, "");
      break;
  }
}

TEST(RealProgram, ControlFileAbsentUnderEachSwitch) {
  const struct {
    const char* name;
    std::vector<std::string> environment;
    bool display;
    bool log;
    Trace trace;
  } cases[] = {
      {"no switch", {}, true, false, Trace::standard},
      {"no traceback", {"FOR_DISABLE_STACK_TRACE=1"}, true, false, Trace::none},
      {"verbose", {"FOR_ENABLE_VERBOSE_STACK_TRACE=y"}, true, false, Trace::verbose},
      {"log file", {"FOR_DIAGNOSTIC_LOG_FILE=diagnostics.log"}, true, true, Trace::standard},
      {"log file, verbose", {"FOR_DIAGNOSTIC_LOG_FILE=diagnostics.log", "FOR_ENABLE_VERBOSE_STACK_TRACE=1"}, true, true,
       Trace::verbose},
      {"log file, display off",
       {"FOR_DIAGNOSTIC_LOG_FILE=diagnostics.log", "FOR_DISABLE_DIAGNOSTIC_DISPLAY=1"},
       false,
       true,
       Trace::standard},
      {"log file, display off, no traceback",
       {"FOR_DIAGNOSTIC_LOG_FILE=diagnostics.log", "FOR_DISABLE_DIAGNOSTIC_DISPLAY=1", "FOR_DISABLE_STACK_TRACE=T"},
       false,
       true,
       Trace::none},
      {"display off", {"FOR_DISABLE_DIAGNOSTIC_DISPLAY=true"}, false, false, Trace::standard},
      {"display on", {"FOR_DISABLE_DIAGNOSTIC_DISPLAY=0"}, true, false, Trace::standard},
      // Only the exact name is the switch: these merely begin with one.
      {"longer names",
       {"FORT0_SAVED=fort0.txt", "FOR_DIAGNOSTIC_LOG_FILE_OLD=diagnostics.log",
        "FOR_DISABLE_DIAGNOSTIC_DISPLAY_TOO=1", "FOR_DISABLE_STACK_TRACE_TOO=1"},
       true,
       false,
       Trace::standard},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // The directory is new and empty, so qor.inp is absent. The message gives the file's full
    // path, though the program runs in that directory.
    std::string message = control_file_message + dir.file("qor.inp") + "\r\r\n";
    ProcessResult result = run_program(dir, c.environment);
    EXPECT_EQ(result.exit_status, 24);
    if (c.display) {
      expect_message_and_trace(result.standard_error, message, c.trace);
    } else {
      EXPECT_EQ(result.standard_error, "");
    }
    if (c.log) {
      std::string log = read_file(dir.file("diagnostics.log"));
      expect_message_and_trace(log, message, c.trace);
      if (c.display) {
        EXPECT_EQ(log, result.standard_error);
      }
    } else {
      // No log may appear unless the exact variable is set; this also covers the case of the
      // longer names.
      EXPECT_FALSE(file_exists(dir.file("diagnostics.log")));
    }
  }
}

TEST(RealProgram, FortZeroAppendsToAnExistingFile) {
  TempDir dir;
  // The bare LF is deliberate to the check: the old bytes must come through unchanged, with no CR
  // added to them.
  write_file(dir.file("fort0.txt"), "before\n");
  ProcessResult result = run_program(dir, {"FORT0=" + dir.file("fort0.txt")});
  EXPECT_EQ(result.exit_status, 24);
  EXPECT_EQ(result.standard_error, "");
  expect_message_and_traceback(read_file(dir.file("fort0.txt")),
                                   "before\n" + std::string(control_file_message) + dir.file("qor.inp") + "\r\r\n");
}

TEST(RealProgram, FortZeroThatCannotBeOpenedLeavesStandardErrorWorking) {
  TempDir dir;
  ProcessResult result = run_program(dir, {"FORT0=" + dir.file("missing/fort0.txt")});
  EXPECT_EQ(result.exit_status, 24);
  expect_message_and_traceback(result.standard_error, control_file_message + dir.file("qor.inp") + "\r\r\n");
}

// A times file on a device that refuses every write.
void prepare_full_times_file(const TempDir& dir) {
  // The set number 5 in the control file goes with the 005 in the names of the raw file and the
  // times file.
  write_file(dir.file("qor.inp"), "ABCxyzDE\n5\n");
  write_file(dir.file("ABCDE005.raw"),
             "QOR raw data, set 5\n   3   11   12    4   86    9   30    5\n   1    2    3    4    0    6    7    8\n");
  // On Linux /dev/full can be opened but fails each write for lack of space, so the error arises
  // at the write and not at the open. A failed ASSERT leaves this helper alone; the calling test
  // goes on.
  ASSERT_EQ(::symlink("/dev/full", dir.file("times005.dat").c_str()), 0);
}

TEST(RealProgram, SystemErrorLineReachesStandardErrorOnly) {
  const struct {
    const char* name;
    std::vector<std::string> environment;
    bool display;
  } cases[] = {
      {"display off", {"FOR_DIAGNOSTIC_LOG_FILE=diagnostics.log", "FOR_DISABLE_DIAGNOSTIC_DISPLAY=1"}, false},
      {"display on", {"FOR_DIAGNOSTIC_LOG_FILE=diagnostics.log"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    prepare_full_times_file(dir);
    ProcessResult result = run_program(dir, c.environment);
    EXPECT_EQ(result.exit_status, 38);
    // This line ends in a single CR LF, unlike the diagnostic's message. It appears even with the
    // display off, and the log is expected to start with the message, without it.
    const std::string system_line = "forrtl: No space left on device\r\n";
    const std::string message = "forrtl: severe (38): error during write, unit 2, file " + dir.file("times005.dat") + "\r\r\n";
    if (c.display) {
      expect_message_and_traceback(result.standard_error, system_line + message);
    } else {
      EXPECT_EQ(result.standard_error, system_line);
    }
    expect_message_and_traceback(read_file(dir.file("diagnostics.log")), message);
  }
}

TEST(RealProgram, SystemErrorLineIsTheFirstOutputToStandardErrorForFortZero) {
  TempDir dir;
  prepare_full_times_file(dir);
  // The display switch drops the diagnostic but not the system's line. That line is thus what
  // brings the redirection about, and it is all the file holds.
  ProcessResult result = run_program(dir, {"FORT0=fort0.txt", "FOR_DISABLE_DIAGNOSTIC_DISPLAY=1"});
  EXPECT_EQ(result.exit_status, 38);
  EXPECT_EQ(result.standard_error, "");
  EXPECT_EQ(read_file(dir.file("fort0.txt")), "forrtl: No space left on device\r\n");
}

}  // namespace
