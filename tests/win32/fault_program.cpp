// A test-only program for Windows: runs start-up as the product does, then,
// inside the same exception handling, raises a processor exception or a
// console event as its first argument chooses.
//
//   fault_program CHOICE
//
// With QORTIMES_REPORT, the run report is started as the run starts it.
// With QOR_FAULT_EARLY=traps, an initialiser that runs before start-up
// unmasks every floating-point exception, x87 and SSE, which start-up must
// mask again.
#include <windows.h>
#include <xmmintrin.h>

#include <cstdlib>
#include <cstring>

#include "runtime_services/run_report.hpp"
#include "runtime_services/startup.hpp"
#include "runtime_services/termination.hpp"

namespace {

const char* choice = "";
volatile int int_zero = 0;
// Both operands are read at run time: the compiler turns 1 / x into a test.
volatile int int_seven = 7;
volatile int int_sink;
volatile int* volatile null_address = nullptr;

volatile double float_zero = 0.0;
volatile double float_one = 1.0;
volatile double float_sink;

[[gnu::constructor(101)]] void before_start_up() {
  const char* early = std::getenv("QOR_FAULT_EARLY");
  if (early == nullptr || std::strcmp(early, "traps") != 0) return;
  unsigned short control;
  asm volatile("fnstcw %0" : "=m"(control));
  control = static_cast<unsigned short>(control & ~0x3Fu);
  asm volatile("fldcw %0" : : "m"(control));
  _mm_setcsr(_mm_getcsr() & ~0x1F80u);
}

// Deep enough to pass any stack; the sum keeps the frames alive.
int recurse(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  return depth == 0x7FFFFFFF ? 0 : recurse(depth + 1) + frame[0];
}

void fault() {
  if (std::strcmp(choice, "access-violation") == 0) *null_address = 1;
  if (std::strcmp(choice, "integer-divide-by-zero") == 0) int_sink = int_seven / int_zero;
  if (std::strcmp(choice, "stack-overflow") == 0) int_sink = recurse(0);
  if (std::strcmp(choice, "breakpoint") == 0) DebugBreak();
  if (std::strcmp(choice, "illegal-instruction") == 0) asm volatile("ud2");
  if (std::strcmp(choice, "other") == 0) RaiseException(0xE0001234u, 0, 0, nullptr);
  if (std::strcmp(choice, "noncontinuable") == 0) {
    RaiseException(EXCEPTION_NONCONTINUABLE_EXCEPTION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  }
  if (std::strcmp(choice, "control-c") == 0 || std::strcmp(choice, "control-break") == 0) {
    // The event goes to every process of this console: a console of its own,
    // while the diagnostic still goes to the standard error that was given.
    HANDLE standard_error = GetStdHandle(STD_ERROR_HANDLE);
    FreeConsole();
    AllocConsole();
    SetStdHandle(STD_ERROR_HANDLE, standard_error);
    GenerateConsoleCtrlEvent(choice[8] == 'c' ? CTRL_C_EVENT : CTRL_BREAK_EVENT, 0);
    Sleep(60000);
  }
  if (std::strcmp(choice, "float-divide-by-zero") == 0) float_sink = float_one / float_zero;
  if (std::strcmp(choice, "error-mode") == 0) {
    // What FOR_NOERROR_DIALOGS asked of the system, on standard output.
    char text[16];
    DWORD length = static_cast<DWORD>(wsprintfA(text, "%u", GetErrorMode()));
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, length, &length, nullptr);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) choice = argv[1];
  for_rtl_init_();
  for__begin_run_report("test");
  for__run_guarded(fault);
  for_rtl_finish_();
}
