// The platform layer on the Windows services, and the real programs as a
// Windows parent sees them (the whole 32-bit exit status).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "platform/test_hooks.hpp"
#include "platform/process.hpp"
#include "platform/stack_walk.hpp"
#include "support/unit_fixture.hpp"

using namespace test_support;

namespace {

// GetFullPathNameA resolves the name against the current directory without needing the file to
// exist. The length it returns leaves out the terminating null when the result fits; for a longer
// result it is the size needed instead. Callers must therefore keep to names whose full path fits
// the buffer, 260 characters and the null.
std::string windows_path(const std::string& path) {
  char full[MAX_PATH + 1];
  DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  return std::string(full, length);
}

// Each row takes a system error number through open_failure_number and checks both the diagnostic
// number and the flag. Several system errors share a diagnostic: 2 and 3 both give 29, and 15 and
// 20 both give 42.
TEST(WindowsFiles, OpenFailuresByTheSystemsErrorNumber) {
  struct Row {
    std::uint32_t error;
    std::uint32_t number;
    // The diagnostic number does not settle this flag: errors 4 and 32 both give 30, yet the
    // system's number is kept for 32 and not for 4.
    bool kept;
  };
  const Row rows[] = {
      {2, 29, false},   {3, 29, false},   {4, 30, false},   {5, 9, false},    {19, 9, false},
      {15, 42, false},  {20, 42, false},  {80, 10, false},  {183, 10, false}, {123, 43, false},
      {161, 43, false}, {206, 43, false}, {32, 30, true},   {33, 30, true},   {1, 30, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.error);
    // Starts as the opposite of what is expected, so a call that leaves the flag untouched fails
    // the row.
    bool kept = !row.kept;
    EXPECT_EQ(platform::open_failure_number(row.error, &kept), row.number);
    EXPECT_EQ(kept, row.kept);
  }
  EXPECT_TRUE(platform::is_access_denied(5));
  // Write protection (19) counts as a denial like error 5, in step with the table above, where
  // both give 9. A sharing violation (32) does not.
  EXPECT_TRUE(platform::is_access_denied(19));
  EXPECT_FALSE(platform::is_access_denied(32));
  EXPECT_TRUE(platform::is_end_of_file_error(38));
  EXPECT_FALSE(platform::is_end_of_file_error(0));
}

class WindowsUnits : public UnitTest {};

// The refusal is checked at two levels: the file service must give ERROR_INVALID_NAME (123), and a
// unit opened on the same name must turn that into 43, as the table of open failures has it.
TEST_F(WindowsUnits, WildcardNamesAreRefusedByTheFileServicesAsInvalid) {
  for (const char* name : {"ABCDE***.raw", "a?b.txt"}) {
    SCOPED_TRACE(name);
    std::uint32_t error = 0;
    EXPECT_EQ(platform::open_file(dir.file(name).c_str(), platform::Access::read_write, &error), platform::no_handle);
    EXPECT_EQ(error, static_cast<std::uint32_t>(ERROR_INVALID_NAME));
    EXPECT_EQ(open_unit(1, dir.file(name)), 43);
    // Neither attempt may leave a file behind, for instance one created under an altered name.
    EXPECT_FALSE(file_exists(dir.file(name)));
  }
}

TEST_F(WindowsUnits, AFileHeldByAnotherOpenIsASharingViolationKeptForTheSystemErrorLine) {
  std::string path = dir.file("held.dat");
  // Sharing is granted for reading alone, so a second open that asks for write access is refused
  // while this handle lives. OPEN_ALWAYS creates the file if it is not there.
  HANDLE holder = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  std::uint32_t error = 0;
  EXPECT_EQ(platform::open_file(path.c_str(), platform::Access::read_write, &error), platform::no_handle);
  EXPECT_EQ(error, static_cast<std::uint32_t>(ERROR_SHARING_VIOLATION));
  bool kept = false;
  // The error just received is passed on, which ties the real sharing violation to its row in the
  // table: 32 gives 30 and is kept.
  EXPECT_EQ(platform::open_failure_number(error, &kept), 30u);
  EXPECT_TRUE(kept);
  // No read-only attempt follows a sharing violation; with a branch the
  // statement gets the number.
  EXPECT_EQ(open_unit(2, path), 30);
  // The holder must be closed before the last open: the same unit and path then succeed, which
  // shows that the refused attempt left the unit usable.
  CloseHandle(holder);
  EXPECT_EQ(open_unit(2, path), 0);
}

// Relative names are taken in the working directory: a child process sets it
// (and runs this test from its start, with a directory of its own), and each
// check that fails writes a line to its standard error.
TEST_F(WindowsUnits, TheUnitsNameIsTheFullPathWhenItHasFewerThan256Characters) {
  // Expectations that fail in the child would not reach the parent's results, so the parent judges
  // by status 0 and an empty standard error. The long name has 300 characters less the directory's
  // length: with a directory of 40 it has 260, and with the separator the full path comes to 301,
  // too long for the 256-byte buffer, so full_path must return 0. The blanks around x.dat must not
  // become part of the unit's name. The flush comes first because _Exit does not promise to write
  // out buffered streams.
  EXPECT_EXIT(
      {
        if (!SetCurrentDirectoryA(dir.path().c_str())) std::fprintf(stderr, "cannot enter %s\n", dir.path().c_str());
        const std::string full = windows_path(dir.file("x.dat"));
        char out[256];
        std::size_t length = platform::full_path("x.dat", out, sizeof out);
        if (std::string(out, length) != full) std::fprintf(stderr, "full path %s\n", std::string(out, length).c_str());
        std::string long_name(300 - dir.path().size(), 'n');
        if (platform::full_path(long_name.c_str(), out, sizeof out) != 0) std::fprintf(stderr, "long name taken\n");
        if (open_unit(1, "  x.dat  ") != 0) {
          std::fprintf(stderr, "not opened\n");
        } else if (full != unit_record(1)->file_name || !unit_record(1)->disk_file) {
          std::fprintf(stderr, "unit's name %s\n", unit_record(1)->file_name);
        }
        std::fflush(stderr);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), ::testing::StrEq(""));
}

// The hook allows far more stalls than the one the write takes before it
// fails, so that a write that kept trying would succeed and fail the test
// rather than hang it.
TEST_F(WindowsUnits, AWriteThatMakesNoProgressIsAWriteFaultAfterTheBytesBefore) {
  std::string path = dir.file("out.dat");
  std::uint32_t error = 0;
  platform::FileHandle handle = platform::open_file(path.c_str(), platform::Access::read_write, &error);
  ASSERT_NE(handle, platform::no_handle);
  // This write must finish before the hook is set, since its seven bytes are what the file has to
  // hold at the end.
  EXPECT_EQ(platform::write_file(handle, "first\r\n", 7), 0u);
  platform::set_stalled_writes(1000);
  EXPECT_EQ(platform::write_file(handle, "second\r\n", 8), static_cast<std::uint32_t>(ERROR_WRITE_FAULT));
  // The hook's setting outlives the call, so it is cleared before the handle is closed and other
  // tests write.
  platform::set_stalled_writes(0);
  EXPECT_EQ(platform::close_file(handle), 0u);
  EXPECT_EQ(read_file(path), "first\r\n");
}

// The file starts with 100 bytes and the record has 12, so 88 old bytes would remain if the cut
// did not take place. The cut goes by the position that the write left, which is why it must
// directly follow it.
TEST_F(WindowsUnits, WholeRecordsAreWrittenInPiecesAndTheFileIsCutAfterThem) {
  std::string path = dir.file("out.dat");
  write_file(path, std::string(100, 'o'));
  std::uint32_t error = 0;
  platform::FileHandle handle = platform::open_file(path.c_str(), platform::Access::read_write, &error);
  ASSERT_NE(handle, platform::no_handle);
  // With at most 3 bytes a piece, the 12 bytes need four writes, and the service has to carry on
  // from where each one stopped.
  platform::set_write_chunk_limit(3);
  EXPECT_EQ(platform::write_file(handle, "0123456789\r\n", 12), 0u);
  // Zero lifts the limit again, so that later writes in this process are not split.
  platform::set_write_chunk_limit(0);
  EXPECT_EQ(platform::cut_file(handle), 0u);
  char buffer[16];
  // Starts at 1 so that the zero expected below must come from the call. Reading at the cut is a
  // success with no bytes, not an error.
  std::uint32_t got = 1;
  EXPECT_EQ(platform::read_file(handle, buffer, sizeof buffer, &got), 0u);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(platform::close_file(handle), 0u);
  EXPECT_EQ(read_file(path), "0123456789\r\n");
}

TEST(WindowsProcess, TheSystemsTextForAnErrorNumberEndsInItsOwnLineEnd) {
  char text[300];
  ASSERT_TRUE(platform::system_error_text(ERROR_SHARING_VIOLATION, text, sizeof text));
  std::string got = text;
  // Guards the subtraction below from wrapping round on a short text, and asks for at least one
  // character before the line end.
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got.substr(got.size() - 2), "\r\n");
  // The first line end is also the last one, so the text is a single line.
  EXPECT_EQ(got.find("\r\n"), got.size() - 2);
  // A number for which the system has no text must be reported as a failure.
  EXPECT_FALSE(platform::system_error_text(0x2FFFFFFu, text, sizeof text));
}

TEST(WindowsProcess, EnvironmentNamesCompareWithoutCase) {
  SCOPED_TRACE("PATH is in every environment");
  const char* upper = platform::environment_value("PATH");
  ASSERT_NE(upper, nullptr);
  // Compares the pointers, not the text: both spellings must find the very same entry.
  EXPECT_EQ(platform::environment_value("pAtH"), upper);
  // A name that is merely the beginning of another must not match it.
  EXPECT_EQ(platform::environment_value("PAT"), nullptr);
}

struct Frames {
  std::vector<platform::StackFrame> frames;
};

// The walk hands data back unchanged, so it must be the address of a Frames. Frames are added in
// the order in which the walk reports them, innermost first, and the answer is true for each one
// so that the walk runs to its end.
bool collect(const platform::StackFrame& frame, void* data) {
  static_cast<Frames*>(data)->frames.push_back(frame);
  return true;
}

TEST(WindowsStackWalk, WalksTheActiveCallsAndNamesTheirImage) {
  ASSERT_TRUE(platform::stack_walk_available());
  Frames walk;
  ASSERT_TRUE(platform::walk_stack(collect, &walk));
  ASSERT_GE(walk.frames.size(), 3u);
  char name[64];
  // The address is one after a call, and a call that ends its function can have a return address
  // beyond it. Going back one byte lands inside the call instruction itself.
  ASSERT_TRUE(platform::image_name(walk.frames[0].pc - 1, name, sizeof name));
  EXPECT_STREQ(name, "windows_services_test.exe");
  // The outermost frame has nowhere to return to, so a zero here shows that the walk reached the
  // end of the stack.
  EXPECT_EQ(walk.frames.back().return_address, 0u);

  CONTEXT context{};
  context.ContextFlags = CONTEXT_FULL;
  RtlCaptureContext(&context);
  Frames from_context;
  ASSERT_TRUE(platform::walk_stack_from_context(&context, collect, &from_context));
  // A walk from a context starts at the instruction the context names, not at a return address.
  // That is why after_call is false and the address needs no step back by one. Eip exists in the
  // 32-bit x86 context, so this test builds for that target alone.
  EXPECT_EQ(from_context.frames[0].pc, context.Eip);
  EXPECT_FALSE(from_context.frames[0].after_call);
  std::uintptr_t pc = 0;
  std::uintptr_t sp = 0;
  ASSERT_TRUE(platform::context_addresses(&context, &pc, &sp));
  EXPECT_EQ(pc, context.Eip);
  platform::RegisterValue registers[32];
  // There is room for 32, twice the number expected, so extra registers would show up in the
  // count. The order is fixed too: EIP is the ninth.
  std::size_t count = platform::context_registers(&context, registers, 32);
  ASSERT_EQ(count, 16u);
  EXPECT_STREQ(registers[8].name, "EIP");
  EXPECT_EQ(registers[8].value, context.Eip);
}

const std::string traceback_header = "Image              PC        Routine            Line        Source             \r\n";

// The message line, then the traceback's header and at least one row.
void expect_diagnostic(const std::string& standard_error, const std::string& line) {
  EXPECT_EQ(standard_error.compare(0, line.size(), line), 0) << standard_error;
  // The header is looked for directly after the message, so the line passed in must include its
  // full ending, "\r\r\n", while the header itself ends in "\r\n".
  EXPECT_EQ(standard_error.compare(line.size(), traceback_header.size(), traceback_header), 0) << standard_error;
  EXPECT_GT(standard_error.size(), line.size() + traceback_header.size());
}

// The test puts no qor.inp in the directory, and the run is still expected to end at the read, not
// at the open.
TEST(WindowsPrograms, EndOfFileEndsTheRunWithTheWhole32BitCode) {
  TempDir dir;
  ProcessOptions options;
  options.working_directory = dir.path();
  ProcessResult result = run_process({QOR_PROGRAM_PATH}, options);
  // The status is 0xC0000000 plus the diagnostic number: 24 is 0x18, which gives 0xC0000018. The
  // cast makes the comparison unsigned, as the top bit is set.
  EXPECT_EQ(static_cast<std::uint32_t>(result.exit_status), 0xC0000018u);
  expect_diagnostic(result.standard_error, "forrtl: severe (24): end-of-file during read, unit 1, file " +
                                               windows_path(dir.file("qor.inp")) + "\r\r\n");
  EXPECT_EQ(result.standard_output, "");
}

TEST(WindowsPrograms, ProcessorExceptionsEndTheRunWithTheirDiagnostic) {
  struct Row {
    const char* choice;
    std::uint32_t status;
    const char* line;
  };
  // Status and message must agree: 157 is 0x9D, so the status is 0xC000009D. For "other" the
  // program raises 0xE0001234, and the message gives just the low part, 0x1234, which is 4660 in
  // decimal.
  const Row rows[] = {
      {"access-violation", 0xC000009Du, "forrtl: severe (157): Program Exception - access violation\r\r\n"},
      {"integer-divide-by-zero", 0xC00000A4u, "forrtl: severe (164): Program Exception - integer divide by zero\r\r\n"},
      {"stack-overflow", 0xC00000AAu, "forrtl: severe (170): Program Exception - stack overflow\r\r\n"},
      {"breakpoint", 0xC000009Fu, "forrtl: severe (159): Program Exception - breakpoint\r\r\n"},
      {"illegal-instruction", 0xC00000A8u, "forrtl: severe (168): Program Exception - illegal instruction\r\r\n"},
      {"noncontinuable", 0xC00000A9u, "forrtl: severe (169): Program Exception - noncontinuable exception\r\r\n"},
      {"other", 0xC00000ACu, "forrtl: severe (172): Program Exception - exception code = 0x1234 (4660)\r\r\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.choice);
    ProcessResult result = run_process({QOR_FAULT_PROGRAM_PATH, row.choice}, ProcessOptions{});
    EXPECT_EQ(static_cast<std::uint32_t>(result.exit_status), row.status);
    expect_diagnostic(result.standard_error, row.line);
  }
}

// Wine delivers control-C to a console of the program's own; it generates
// no control-BREAK event, and a console window that could be closed needs a
// display.
TEST(WindowsPrograms, ControlCEndsTheRunWithDiagnostic200AndTheSystemsStatusForIt) {
  ProcessResult result = run_process({QOR_FAULT_PROGRAM_PATH, "control-c"}, ProcessOptions{});
  // This is the system's own status for control-C, not one built from the diagnostic, which would
  // be 0xC00000C8 for 200.
  EXPECT_EQ(static_cast<std::uint32_t>(result.exit_status), 0xC000013Au);
  // The whole of standard error is compared, so no traceback may follow this message.
  EXPECT_EQ(result.standard_error, "forrtl: error (200): program aborting due to control-C event\r\r\n");
}

// The run report of a console event and of a processor exception: one line,
// written through a handle with appending access, with the whole status.
TEST(WindowsPrograms, TheRunReportOfAConsoleEventOrAnExceptionCarriesTheWholeStatus) {
  struct Row {
    const char* choice;
    const char* end;  // the line from "end" to "seconds"
  };
  // The status is written as an unsigned decimal: 3221225786 is 0xC000013A and 3221225629 is
  // 0xC000009D. An event has its name in "event", while an exception leaves that null.
  const Row rows[] = {
      {"control-c",
       "\"end\":\"console_event\",\"status\":3221225786,\"diagnostic\":200,\"event\":\"control-C\",\"reason\":null,"
       "\"open_failure\":null,\"system_error\":null,\"seconds\":"},
      {"access-violation",
       "\"end\":\"severe\",\"status\":3221225629,\"diagnostic\":157,\"event\":null,\"reason\":null,"
       "\"open_failure\":null,\"system_error\":null,\"seconds\":"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.choice);
    TempDir dir;
    std::string report = dir.file("report.jsonl");
    ProcessOptions options;
    options.working_directory = dir.path();
    options.environment = {"QORTIMES_REPORT=" + report};
    run_process({QOR_FAULT_PROGRAM_PATH, row.choice}, options);
    std::string line = read_file(report);
    std::string directory = windows_path(dir.path());
    std::string escaped;
    // Backslashes are doubled as JSON requires, so C:\a is expected as C:\\a.
    for (char c : directory) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    std::string head = "{\"program\":\"qortimes\",\"version\":\"test\",\"directory\":\"" + escaped +
                       "\",\"set_number\":null,\"set_code\":null,\"raw_file\":null,\"times_file\":null,\"blocks\":0,"
                       "\"records\":0,\"cap_reached\":false,\"mid_block\":false,\"raw_bytes\":0," +
                       row.end;
    // Stops the test here when the report is missing or empty, as the substr below needs at least
    // two characters. The comparison ends before the value of "seconds", which differs from run to
    // run.
    ASSERT_EQ(line.compare(0, head.size(), head), 0) << line;
    // The first newline must be the last character, so the report holds exactly one line.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    EXPECT_EQ(line.substr(line.size() - 2), "}\n");
  }
}

TEST(WindowsPrograms, ExceptionsThatAreHandledOrMaskedEndTheRunWithStatus0) {
  struct Row {
    const char* choice;
    const char* environment;
    std::uint32_t status;
    const char* standard_error;
  };
  // The choice "return" matches no branch of the fault program, so its guarded routine simply
  // returns. With the exceptions masked, 1.0 / 0.0 gives infinity and the program runs on to its
  // normal end.
  const Row rows[] = {
      // Treated as handled without a debugger: the entry routine ends with 0.
      {"breakpoint", "FOR__IS_DEBUGGER_PRESENT=yes", 0u, ""},
      {"return", "FOR_IGNORE_EXCEPTIONS=1", 0u, ""},
      // Start-up masks the five exceptions in the x87 unit and in SSE, also
      // when they were unmasked before it.
      {"float-divide-by-zero", "QOR_FAULT_EARLY=traps", 0u, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.choice);
    ProcessOptions options;
    options.environment = {row.environment};
    ProcessResult result = run_process({QOR_FAULT_PROGRAM_PATH, row.choice}, options);
    EXPECT_EQ(static_cast<std::uint32_t>(result.exit_status), row.status);
    EXPECT_EQ(result.standard_error, row.standard_error);
  }
}

TEST(WindowsPrograms, TheVerboseTracebackOfAnExceptionDumpsItsRegistersAndStartsAtTheFault) {
  ProcessOptions options;
  options.environment = {"FOR_ENABLE_VERBOSE_STACK_TRACE=1"};
  ProcessResult result = run_process({QOR_FAULT_PROGRAM_PATH, "access-violation"}, options);
  EXPECT_EQ(static_cast<std::uint32_t>(result.exit_status), 0xC000009Du);
  const std::string start =
      "forrtl: severe (157): Program Exception - access violation\r\r\n"
      "\r\n\r\nTraceback symbolic or hex stack dump follows:\r\n\r\n"
      "Hex Dump Of Exception Record Context Information:\r\n\r\n";
  ASSERT_EQ(result.standard_error.compare(0, start.size(), start), 0) << result.standard_error;
  // The faulting instruction is frame 0: its address is the context's EIP.
  std::size_t eip = result.standard_error.find("EIP: ");
  ASSERT_NE(eip, std::string::npos);
  // Skips the five characters of "EIP: " and takes the eight hexadecimal digits of the address.
  std::string fault_pc = result.standard_error.substr(eip + 5, 8);
  std::size_t frame = result.standard_error.find("--------- Frame # 0 ");
  ASSERT_NE(frame, std::string::npos);
  // Both searches begin at the heading of frame 0, so nothing in the register dump before it can
  // satisfy them.
  EXPECT_NE(result.standard_error.find("Image:            fault_program.exe\r\n", frame), std::string::npos);
  EXPECT_NE(result.standard_error.find("  PC.Offset:      " + fault_pc + "\r\n", frame), std::string::npos);
}

TEST(WindowsPrograms, WithFOR__IS_DEBUGGER_PRESENTTheBreakAfterASevereDiagnosticEndsWithStatus0) {
  TempDir dir;
  ProcessOptions options;
  options.working_directory = dir.path();
  options.environment = {"FOR__IS_DEBUGGER_PRESENT=1"};
  ProcessResult result = run_process({QOR_PROGRAM_PATH}, options);
  // The same end of file gives 0xC0000018 without the variable. Here the message and traceback are
  // still required, and the status alone changes.
  EXPECT_EQ(result.exit_status, 0);
  expect_diagnostic(result.standard_error, "forrtl: severe (24): end-of-file during read, unit 1, file " +
                                               windows_path(dir.file("qor.inp")) + "\r\r\n");
}

TEST(WindowsPrograms, FOR_NOERROR_DIALOGSAsksTheSystemForNoDialogBoxes) {
  struct Row {
    const char* environment;
    const char* mode;
  };
  // The flags add up as 1 + 2 + 32768 = 32771, which the fault program prints in decimal with no
  // line end.
  const Row rows[] = {
      {"FOR_NOERROR_DIALOGS=0", "0"},
      {"FOR_NOERROR_DIALOGS=Y", "32771"},  // SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.environment);
    ProcessOptions options;
    options.environment = {row.environment};
    ProcessResult result = run_process({QOR_FAULT_PROGRAM_PATH, "error-mode"}, options);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.standard_output, row.mode);
  }
}

// The failure is the end of file that otherwise gives 24, but the message for 24 must not come
// first: standard error has to begin with the one for 169. Line and status are the same as for the
// "noncontinuable" choice, 169 being 0xA9.
TEST(WindowsPrograms, FOR_GENERATE_DEBUG_EXCEPTIONReportsTheSevereFailureAs169) {
  TempDir dir;
  ProcessOptions options;
  options.working_directory = dir.path();
  options.environment = {"FOR_GENERATE_DEBUG_EXCEPTION=T"};
  ProcessResult result = run_process({QOR_PROGRAM_PATH}, options);
  EXPECT_EQ(static_cast<std::uint32_t>(result.exit_status), 0xC00000A9u);
  expect_diagnostic(result.standard_error, "forrtl: severe (169): Program Exception - noncontinuable exception\r\r\n");
}

}  // namespace
