// Processor exceptions, the switches that steer them and the floating-point
// environment, on a test-only program that runs start-up and faults on
// purpose; the exception information block and the parking of a thread that
// finds the process ending elsewhere, in this process.
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "record_io/unit_table.hpp"
#include "runtime_services/diagnostics.hpp"
#include "runtime_services/exception_info.hpp"
#include "runtime_services/memory.hpp"
#include "runtime_services/termination.hpp"
#include "runtime_services/test_hooks.hpp"
#include "support/test_support.hpp"

using namespace test_support;
using ::testing::ExitedWithCode;
using ::testing::StrEq;

namespace {

const std::string fault_program = QOR_FAULT_PROGRAM_PATH;
// AddressSanitizer would otherwise install its own handlers for these signals and could report a
// fault ahead of the run-time's handlers, and it would set up an alternate signal stack of its
// own. A build without the sanitizer ignores the variable, so it is passed in every run.
const std::string sanitizer_options =
    "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0:use_sigaltstack=0";

// Each diagnostic line ends in two carriage returns and a line feed, and the comparisons are
// exact: line("error", 65, "floating invalid") is "forrtl: error (65): floating invalid\r\r\n".
std::string line(const char* severity, int number, const std::string& text) {
  return std::string("forrtl: ") + severity + " (" + std::to_string(number) + "): " + text + "\r\r\n";
}
std::string severe(int number, const std::string& text) { return line("severe", number, text); }
// The prefix belongs to the processor exceptions that are reported by name. Numbers such as 140
// and 65 to 74 carry a floating-point text without it, so those rows call severe or line directly.
std::string exception_line(int number, const std::string& what) {
  return severe(number, "Program Exception - " + what);
}
// Builds a choice of three words which run_fault splits into three arguments: queued(SIGSEGV,
// SI_USER) is "queue 11 0".
std::string queued(int signal_number, int code) {
  return "queue " + std::to_string(signal_number) + " " + std::to_string(code);
}

// Rows fill this by position, so the order of the fields matters. A row expects either an exit
// status with term_signal 0, or -1 with the signal that ended the process.
struct FaultCase {
  std::string choice;  // the arguments, separated by single spaces
  std::vector<std::string> environment;
  std::string standard_error;
  int exit_status;  // -1 when the process ends by a signal
  int term_signal;
  // Defaulted so that only the rows whose program prints something need to give it.
  std::string standard_output = "";
};

// Runs the fault program once in the given directory. Standard error can be compared whole because
// the traceback, whose addresses differ between builds, is switched off here; a test that wants
// the traceback has to build its own options.
ProcessResult run_fault(const std::string& choice, const std::vector<std::string>& extra, const TempDir& dir) {
  std::vector<std::string> argv = {fault_program};
  std::size_t start = 0;
  // Each turn cuts one word and moves start past the space after it. For "segv" the end is 4 and
  // start becomes 5, beyond the size, which stops the loop. Two spaces in a row, or an empty
  // choice, would yield an empty argument, hence the rule of single spaces.
  while (start <= choice.size()) {
    std::size_t end = choice.find(' ', start);
    if (end == std::string::npos) end = choice.size();
    argv.push_back(choice.substr(start, end - start));
    start = end + 1;
  }
  ProcessOptions options;
  options.working_directory = dir.path();
  options.environment = extra;
  options.environment.push_back("FOR_DISABLE_STACK_TRACE=1");
  options.environment.push_back(sanitizer_options);
  return run_process(argv, options);
}

// Every case gets a fresh directory, so nothing a run leaves behind reaches the next one. The
// checks are EXPECTs, so one wrong case does not hide those after it; the label names the choice
// and its environment in a failure.
void check_cases(const std::vector<FaultCase>& cases) {
  for (const FaultCase& c : cases) {
    std::string label = c.choice;
    for (const auto& entry : c.environment) label += " " + entry;
    SCOPED_TRACE(label);
    TempDir dir;
    ProcessResult result = run_fault(c.choice, c.environment, dir);
    EXPECT_EQ(result.standard_error, c.standard_error);
    EXPECT_EQ(result.standard_output, c.standard_output);
    EXPECT_EQ(result.exit_status, c.exit_status);
    EXPECT_EQ(result.term_signal, c.term_signal);
  }
}

// These faults are raised for real by the program's own instructions or calls. A severe diagnostic
// ends the process with its own number as exit status, while severity error leaves the end to the
// signal.
TEST(ProcessorExceptions, RealFaultsGiveTheirDiagnostics) {
  check_cases({
      {"segv", {}, exception_line(157, "access violation"), 157, 0},
#if defined(__x86_64__)
      {"misaligned", {}, exception_line(158, "datatype misalignment"), 158, 0},
#endif
      {"in-page", {}, exception_line(167, "in page error"), 167, 0},
      {"illegal", {}, exception_line(168, "illegal instruction"), 168, 0},
#if defined(__x86_64__)
      {"breakpoint", {}, exception_line(159, "breakpoint"), 159, 0},
#endif
      {"divide", {}, exception_line(164, "integer divide by zero"), 164, 0},
      {"abort", {}, exception_line(169, "noncontinuable exception"), 169, 0},
      {"stack-overflow", {}, exception_line(170, "stack overflow"), 170, 0},
      {"float-inexact", {}, severe(140, "floating inexact"), 140, 0},
      // Severity error: written, then the trap goes to SIGFPE's default action.
      {"float-invalid", {}, line("error", 65, "floating invalid"), -1, SIGFPE},
      {"float-divide", {}, line("error", 73, "floating divide by zero"), -1, SIGFPE},
      {"float-overflow", {}, line("error", 72, "floating overflow"), -1, SIGFPE},
      {"float-underflow", {}, line("error", 74, "floating underflow"), -1, SIGFPE},
      {"return", {}, "", 0, 0},
  });
}

// The traceback of a fault walks from the faulting instruction; after a stack
// overflow that walk meets frames in the unmapped gap and must not fault.
TEST(ProcessorExceptions, FaultsWithTheirTracebackStillEndWithTheirStatus) {
  // run_fault is not used, since it would switch the traceback off. Only the diagnostic and the
  // traceback's heading are compared, as the frames below them depend on the build and the
  // machine.
  for (const auto& [choice, number, what] : std::vector<std::tuple<std::string, int, std::string>>{
           {"segv", 157, "access violation"}, {"stack-overflow", 170, "stack overflow"}}) {
    SCOPED_TRACE(choice);
    TempDir dir;
    ProcessOptions options;
    options.working_directory = dir.path();
    options.environment.push_back(sanitizer_options);
    ProcessResult result = run_process({fault_program, choice}, options);
    EXPECT_EQ(result.exit_status, number);
    EXPECT_THAT(result.standard_error,
                ::testing::StartsWith(exception_line(number, what) +
                                      "Image              PC        Routine            Line        Source   "
                                      "          \r\n"));
  }
}

// Queued signals carry a chosen si_code, which reaches codes that are awkward to raise with a real
// instruction, such as TRAP_TRACE. For the catch-all rows, SIGFPE is 8 and 99 is 0x63, so the code
// is 0x800 + 0x63 = 0x863, or 2147; with SI_USER, which is 0, it is 0x800, or 2048.
TEST(ProcessorExceptions, EverySignalAndCodeAsTheKernelReportsThem) {
  check_cases({
      {queued(SIGSEGV, SEGV_MAPERR), {}, exception_line(157, "access violation"), 157, 0},
      {queued(SIGSEGV, SI_USER), {}, exception_line(157, "access violation"), 157, 0},
      {queued(SIGBUS, BUS_ADRALN), {}, exception_line(158, "datatype misalignment"), 158, 0},
      {queued(SIGBUS, BUS_ADRERR), {}, exception_line(167, "in page error"), 167, 0},
      {queued(SIGBUS, BUS_OBJERR), {}, exception_line(167, "in page error"), 167, 0},
      {queued(SIGTRAP, TRAP_BRKPT), {}, exception_line(159, "breakpoint"), 159, 0},
      {queued(SIGTRAP, TRAP_TRACE), {}, exception_line(160, "single step"), 160, 0},
      {queued(SIGILL, ILL_ILLOPC), {}, exception_line(168, "illegal instruction"), 168, 0},
      {queued(SIGILL, ILL_PRVOPC), {}, exception_line(166, "privileged instruction"), 166, 0},
      {queued(SIGILL, ILL_PRVREG), {}, exception_line(166, "privileged instruction"), 166, 0},
      {queued(SIGFPE, FPE_INTDIV), {}, exception_line(164, "integer divide by zero"), 164, 0},
      {queued(SIGFPE, FPE_INTOVF), {}, exception_line(165, "integer overflow"), 165, 0},
      {queued(SIGFPE, FPE_FLTRES), {}, severe(140, "floating inexact"), 140, 0},
      {queued(SIGFPE, FPE_FLTSUB), {}, exception_line(161, "array bounds exceeded"), 161, 0},
      {queued(SIGFPE, FPE_FLTINV), {}, line("error", 65, "floating invalid"), -1, SIGFPE},
      {queued(SIGFPE, FPE_FLTDIV), {}, line("error", 73, "floating divide by zero"), -1, SIGFPE},
      {queued(SIGFPE, FPE_FLTOVF), {}, line("error", 72, "floating overflow"), -1, SIGFPE},
      {queued(SIGFPE, FPE_FLTUND), {}, line("error", 74, "floating underflow"), -1, SIGFPE},
      // Any other: the code is the signal number in its high byte, si_code in its low byte.
      {queued(SIGFPE, 99), {}, exception_line(172, "exception code = 0x863 (2147)"), 172, 0},
      {queued(SIGFPE, SI_USER), {}, exception_line(172, "exception code = 0x800 (2048)"), 172, 0},
      {queued(SIGABRT, SI_USER), {}, exception_line(169, "noncontinuable exception"), 169, 0},
  });
}

// With the switch on, no diagnostic may appear and the process must end by the signal itself, so
// each row expects empty standard error and -1 with the signal's number.
TEST(ProcessorExceptions, IgnoreExceptionsLeavesEachSignalToItsDefaultAction) {
  const struct {
    const char* choice;
    int signal_number;
  } faults[] = {
      {"segv", SIGSEGV},   {"illegal", SIGILL},       {"divide", SIGFPE},       {"abort", SIGABRT},
      {"in-page", SIGBUS}, {"stack-overflow", SIGSEGV}, {"float-divide", SIGFPE}, {"float-inexact", SIGFPE},
  };
  std::vector<FaultCase> cases;
  for (const auto& fault : faults) {
    cases.push_back({fault.choice, {"FOR_IGNORE_EXCEPTIONS=1"}, "", -1, fault.signal_number});
  }
  // The value of the switch counts, not its mere presence: 0 leaves the handling on.
  cases.push_back({"segv", {"FOR_IGNORE_EXCEPTIONS=0"}, exception_line(157, "access violation"), 157, 0});
  check_cases(cases);
}

// The same faults as above end differently here: a breakpoint gives status 0 instead of 159, an
// access violation is still reported as 157 but ends by SIGSEGV, and with the debug exception the
// 157 is replaced by 169.
TEST(ProcessorExceptions, DebuggingSwitches) {
  check_cases({
#if defined(__x86_64__)
      // No debugger takes the breakpoint: handled, the entry routine ends with 0.
      {"breakpoint", {"FOR__IS_DEBUGGER_PRESENT=1"}, "", 0, 0},
#endif
      {queued(SIGTRAP, TRAP_BRKPT), {"FOR__IS_DEBUGGER_PRESENT=1"}, "", 0, 0},
      // Reported, then passed on to the platform, which ends the process.
      {"segv", {"FOR__IS_DEBUGGER_PRESENT=1"}, exception_line(157, "access violation"), -1, SIGSEGV},
      {"illegal", {"FOR__IS_DEBUGGER_PRESENT=1"}, exception_line(168, "illegal instruction"), -1, SIGILL},
      {"segv", {"FOR_GENERATE_DEBUG_EXCEPTION=1"}, exception_line(169, "noncontinuable exception"), 169, 0},
      {"abort", {"FOR_GENERATE_DEBUG_EXCEPTION=1"}, exception_line(169, "noncontinuable exception"), 169, 0},
      // Only a severe diagnostic raises the debug exception.
      {"float-divide", {"FOR_GENERATE_DEBUG_EXCEPTION=1"}, line("error", 73, "floating divide by zero"), -1, SIGFPE},
  });
}

// Signal 11 is SIGSEGV. The program's own handler writes the line and ends with 7, so a run-time
// diagnostic or a status of 157 would show that the earlier handler had been bypassed.
TEST(ProcessorExceptions, AHandlerTheProgramInstalledFirstIsPassedTheException) {
  check_cases({{"segv", {"QOR_FAULT_EARLY=own-handlers"}, "own handler for signal 11\n", 7, 0}});
}

// These choices answer on standard output, the last field of a row, and must leave standard error
// empty.
TEST(StartUp, FloatingPointEnvironmentAndInitialisers) {
  check_cases({
      {"masked-float", {"QOR_FAULT_EARLY=traps"}, "", 0, 0, "masked\n"},
      {"float-flags", {"QOR_FAULT_EARLY=flags"}, "", 0, 0, "clear\n"},
      // Start-up ran from the initialisers, before main, and acts once: one
      // console event thread beside the main thread.
      {"started", {}, "", 0, 0, "before main, 2 threads\n"},
  });
}

TEST(ConsoleEvents, AHandlerTheProgramInstalledTakesTheEvent) {
  TempDir dir;
  ProcessOptions options;
  options.working_directory = dir.path();
  options.environment = {"QOR_FAULT_EARLY=own-handlers", "FOR_DISABLE_STACK_TRACE=1", sanitizer_options};
  std::string ready = dir.file("ready");
  RunningProcess process = start_process({fault_program, "wait", ready}, options);
  // The signal may be sent only once the program has shown by this file that it is waiting. Sent
  // earlier, SIGINT could arrive before the handler is in place and end the process by its default
  // action.
  ASSERT_TRUE(wait_until([&] { return file_exists(ready); }));
  kill(process.pid, SIGINT);
  ProcessResult result = wait_process(process);
  EXPECT_EQ(result.standard_error, "own handler for signal 2\n");
  EXPECT_EQ(result.exit_status, 7);
}

TEST(ExceptionInformationBlock, FourPiecesOrNone) {
  // The first argument is how many requests still succeed and the second how many then fail, so
  // the loop fails each of the four pieces in turn. Whichever one is missing, the caller must get
  // null and never a partly filled block.
  for (long failing = 0; failing < 4; ++failing) {
    SCOPED_TRACE("piece " + std::to_string(failing));
    for__fail_vm_after(failing, 1);
    EXPECT_EQ(for__create_excpt_info(), nullptr);
    // Turns the forced failure off again, so that it cannot spill into the next turn or into the
    // creation below that has to succeed.
    for__fail_vm_after(-1, 0);
  }
  ExceptionInfo* block = for__create_excpt_info();
  ASSERT_NE(block, nullptr);
  // The pointers are asserted, not merely expected, because the lines below read through them.
  ASSERT_NE(block->exception_record, nullptr);
  ASSERT_NE(block->context, nullptr);
  ASSERT_NE(block->reporting, nullptr);
  ASSERT_NE(block->passed_on, nullptr);
  EXPECT_FALSE(*block->reporting);
  EXPECT_FALSE(*block->passed_on);
  EXPECT_FALSE(block->exception_present);
  const auto* record = static_cast<const unsigned char*>(block->exception_record);
  EXPECT_EQ(record[0], 0);
  for__release_excpt_info(block);
  // The block is read after its release, so this check depends on the release leaving the block
  // itself readable with the pointer cleared.
  EXPECT_EQ(block->exception_record, nullptr);
}

// The syscall that a thread is blocked in, as /proc shows it.
long blocked_syscall(pid_t thread) {
  // For a blocked thread the file starts with the system call's number in decimal, and strtol
  // stops at the space after it. A thread that is not blocked shows the word "running", which
  // converts to 0; an empty read gives -1. Neither equals SYS_pause.
  std::string status = read_file("/proc/self/task/" + std::to_string(thread) + "/syscall");
  return status.empty() ? -1 : std::strtol(status.c_str(), nullptr, 10);
}

// In a child process: another thread claims the end of the process (and, for
// the busy case, holds unit 3 as the termination handler would); then this
// thread does what the run would. It must park without a word: the claiming
// thread sees it wait in pause and ends the process with status 0.
void park_while_ending_elsewhere(const std::function<void()>& action, bool unit_held) {
  // Taken before the other thread starts, because inside the lambda gettid would name the ending
  // thread. It has to be the kernel's thread id, which is what /proc lists under task.
  pid_t run_thread = gettid();
  std::atomic<bool> claimed{false};
  std::thread ending([&] {
    // Status 3 tells a refused claim apart from an action that returned, which gives 1.
    if (!for__claim_process_end()) _exit(3);
    // The unit must be marked busy before claimed is set; otherwise the action could start while
    // unit 3 still looks free and the busy case would not be tested.
    if (unit_held) unit_slot(3).busy.store(true);
    claimed.store(true);
    while (blocked_syscall(run_thread) != SYS_pause) std::this_thread::yield();
    // Ends the whole process from this thread, parked thread included. Both ways out use _exit, so
    // the unjoined std::thread is never destroyed, which would call std::terminate.
    _exit(0);
  });
  while (!claimed.load()) std::this_thread::yield();
  // Expected not to return. If it does, the text and status 1 below fail both halves of the
  // caller's check.
  action();
  const char went_on[] = "went on\n";
  ssize_t ignored = write(2, went_on, sizeof went_on - 1);
  (void)ignored;
  _exit(1);
}

TEST(ProcessEnd, AThreadFindingTheProcessEndingElsewhereParks) {
  // In the fast style the child is forked at the statement and runs it directly, without starting
  // the test binary over.
  GTEST_FLAG_SET(death_test_style, "fast");
  const struct {
    const char* name;
    bool unit_held;
    std::function<void()> action;
  } cases[] = {
      {"acquire of a unit the handler holds", true,
       [] {
         // Unit 3 is the one the ending thread marks busy and never frees. An acquire that merely
         // spun on the busy flag would not reach pause, and the child would not end.
         LogicalUnit* unit = nullptr;
         for__acquire_lun(3, branch_none, &unit);
       }},
      {"acquire of a free unit", false,
       [] {
         // Nobody holds unit 4, so only the claimed end of the process can make this acquire park.
         LogicalUnit* unit = nullptr;
         for__acquire_lun(4, branch_none, &unit);
       }},
      {"severe diagnostic", false, [] { for__issue_diagnostic(severe_code(err_end_of_file), 2, 1, "x"); }},
      {"stop", false, [] { for_stop_core(nullptr, 0, 0); }},
      {"exit", false, [] { for_exit(5); }},
  };
  // Status 0 can come only from the ending thread: had for_exit(5) or the severe diagnostic
  // carried through, the child would end with a status of its own or with text on standard error.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(park_while_ending_elsewhere(c.action, c.unit_held), ExitedWithCode(0), StrEq(""));
  }
}

// The claim belongs to a thread, so its owner may repeat it while already ending the process. The
// park call must return for that owner; if it parked, _exit would not be reached and the child
// would hang.
TEST(ProcessEnd, TheClaimingThreadClaimsAgain) {
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        bool first = for__claim_process_end();
        bool again = for__claim_process_end();
        for__park_if_ending_elsewhere();
        _exit(first && again ? 0 : 1);
      },
      ExitedWithCode(0), StrEq(""));
}

}  // namespace
