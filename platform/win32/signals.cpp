// Console control events, processor exceptions and the exception frame on
// Windows.
//
// A console control event reaches the handler registered with
// SetConsoleCtrlHandler, on a thread that the system starts for it. A
// processor exception that nothing nearer handles reaches the top-level
// filter of SetUnhandledExceptionFilter on the faulting thread; the filter
// runs the run-time layer's handler on a stack of its own, so that a stack
// overflow leaves it room to report.
#include "platform/signals.hpp"

#include <float.h>
#include <windows.h>
#include <xmmintrin.h>

#include <csignal>
#include <cstdint>

namespace platform {
namespace {

ConsoleEventHandler console_handler;
ExceptionHandler exception_handler;
LPTOP_LEVEL_EXCEPTION_FILTER previous_filter;

// The stack the exception handler runs on (zero-filled static storage; no
// constructor). One is enough: the first exception ends the process.
alignas(16) char exception_stack[alternate_stack_size];
volatile LONG exception_stack_taken;

// The entry routine's frame: the registers that __builtin_setjmp keeps, and
// the head of the structured exception handler chain at that point, which the
// jump back must restore (the frames of the exception dispatcher lie below).
void* frame_registers[5];
void* frame_handler_chain;
volatile LONG frame_active;

struct ExceptionCall {
  EXCEPTION_POINTERS* pointers;
  bool program_handler;
};

// Signal-safe.
ExceptionKind classify(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION: return ExceptionKind::access_violation;
    case EXCEPTION_DATATYPE_MISALIGNMENT: return ExceptionKind::misalignment;
    case EXCEPTION_BREAKPOINT: return ExceptionKind::breakpoint;
    case EXCEPTION_SINGLE_STEP: return ExceptionKind::single_step;
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: return ExceptionKind::array_bounds;
    case EXCEPTION_FLT_DENORMAL_OPERAND: return ExceptionKind::float_denormal_operand;
    case EXCEPTION_FLT_STACK_CHECK: return ExceptionKind::float_stack_check;
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return ExceptionKind::integer_divide_by_zero;
    case EXCEPTION_INT_OVERFLOW: return ExceptionKind::integer_overflow;
    case EXCEPTION_PRIV_INSTRUCTION: return ExceptionKind::privileged_instruction;
    case EXCEPTION_IN_PAGE_ERROR: return ExceptionKind::in_page_error;
    case EXCEPTION_ILLEGAL_INSTRUCTION: return ExceptionKind::illegal_instruction;
    case EXCEPTION_NONCONTINUABLE_EXCEPTION: return ExceptionKind::noncontinuable;
    case EXCEPTION_STACK_OVERFLOW: return ExceptionKind::stack_overflow;
    case EXCEPTION_INVALID_DISPOSITION: return ExceptionKind::invalid_disposition;
    case EXCEPTION_FLT_INEXACT_RESULT: return ExceptionKind::float_inexact;
    case EXCEPTION_FLT_INVALID_OPERATION: return ExceptionKind::float_invalid;
    case EXCEPTION_FLT_DIVIDE_BY_ZERO: return ExceptionKind::float_divide_by_zero;
    case EXCEPTION_FLT_OVERFLOW: return ExceptionKind::float_overflow;
    case EXCEPTION_FLT_UNDERFLOW: return ExceptionKind::float_underflow;
    default: return ExceptionKind::other;
  }
}

// The C library's signal behind an exception kind, 0 for none.
// Signal-safe.
int signal_of(ExceptionKind kind) {
  switch (kind) {
    case ExceptionKind::access_violation: return SIGSEGV;
    case ExceptionKind::illegal_instruction: return SIGILL;
    case ExceptionKind::float_denormal_operand:
    case ExceptionKind::float_inexact:
    case ExceptionKind::float_invalid:
    case ExceptionKind::float_divide_by_zero:
    case ExceptionKind::float_overflow:
    case ExceptionKind::float_underflow:
      return SIGFPE;
    default:
      return 0;
  }
}

// Whether the program installed a handler of its own with signal(). The C
// library can only tell by an exchange, which is undone at once.
// Not signal-safe in the POSIX sense; it runs in the exception filter or on
// the console event thread, where the C library's signal table may be used.
bool has_program_handler(int signal_number) {
  if (signal_number == 0) return false;
  void (*current)(int) = std::signal(signal_number, SIG_DFL);
  if (current == SIG_ERR) return false;
  std::signal(signal_number, current);
  return current != SIG_DFL && current != SIG_IGN;
}

// Runs on the exception stack. Safe in the exception filter: the handler it
// calls is signal-safe.
void call_exception_handler(void* argument) {
  auto* call = static_cast<ExceptionCall*>(argument);
  EXCEPTION_RECORD* record = call->pointers->ExceptionRecord;
  ProcessorException exception{};
  exception.kind = classify(record->ExceptionCode);
  exception.code = record->ExceptionCode;
  exception.record = record;
  exception.context = call->pointers->ContextRecord;
  exception.program_handler = call->program_handler;
  exception_handler(exception);
}

// Calls function(argument) with the stack pointer at the top of the
// exception stack, and comes back to the caller's stack. The old stack
// pointer is kept on the new stack, above the argument.
// Safe in the exception filter: no call but function's.
void call_on_exception_stack(void (*function)(void*), void* argument) {
  char* top = exception_stack + sizeof exception_stack;
  asm volatile(
      "movl %%esp, %%eax\n\t"
      "movl %[top], %%esp\n\t"
      "pushl %%eax\n\t"
      "subl $8, %%esp\n\t"
      "pushl %[argument]\n\t"
      "call *%[function]\n\t"
      "movl 12(%%esp), %%esp\n\t"
      :
      : [top] "r"(top), [function] "r"(function), [argument] "r"(argument)
      : "eax", "ecx", "edx", "memory", "cc");
}

// The top-level filter. Safe in the exception filter (it is one): it copies
// nothing and calls only the signal-safe handler.
__attribute__((force_align_arg_pointer)) LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* pointers) {
  if (exception_handler != nullptr) {
    ExceptionCall call{pointers, has_program_handler(signal_of(classify(pointers->ExceptionRecord->ExceptionCode)))};
    // A second exception while the first is being reported (one inside the
    // handler itself) runs on the stack it struck on.
    if (InterlockedExchange(&exception_stack_taken, 1) == 0) {
      call_on_exception_stack(call_exception_handler, &call);
      InterlockedExchange(&exception_stack_taken, 0);
    } else {
      call_exception_handler(&call);
    }
  }
  // Not handled here: passed on to the filter found at start-up (the C
  // library's, which serves handlers installed with signal()), else to the
  // system's default handling, which ends the process.
  if (previous_filter != nullptr) return previous_filter(pointers);
  return EXCEPTION_CONTINUE_SEARCH;
}

// Not signal-safe, and it need not be: the system calls it on a thread of
// its own, as ordinary code.
__attribute__((force_align_arg_pointer)) BOOL WINAPI on_console_event(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  // Returns only when the event is passed on: the next handler takes it.
  console_handler(static_cast<int>(event));
  return FALSE;
}

// The head of the structured exception handler chain (fs:[0]). Signal-safe.
void* handler_chain() {
  void* head;
  asm volatile("movl %%fs:0, %0" : "=r"(head));
  return head;
}

// Signal-safe.
void set_handler_chain(void* head) { asm volatile("movl %0, %%fs:0" : : "r"(head) : "memory"); }

}  // namespace

// Not signal-safe: start-up.
bool start_console_events(ConsoleEventHandler handler) {
  console_handler = handler;
  return SetConsoleCtrlHandler(on_console_event, TRUE) != 0;
}

// Not signal-safe: the event thread. Control-C stands for SIGINT, control-BREAK
// for SIGBREAK; window-CLOSE has no signal.
bool console_event_has_program_handler(int event) {
  if (event == 0) return has_program_handler(SIGINT);
  if (event == 1) return has_program_handler(SIGBREAK);
  return false;
}

// The console handler answers FALSE after this, so that the next handler in
// the chain (the C library's, which calls the program's signal handler)
// takes the event. Not signal-safe: the event thread.
void pass_on_console_event(int) {}

// Signal-safe. Control-C ends with the status that the system gives a
// process ended by control-C, so that a calling script sees an interrupted
// child; control-BREAK with 1 and window-CLOSE with 2.
[[noreturn]] void end_process_after_console_event(int event) {
  ExitProcess(event == 0 ? static_cast<UINT>(STATUS_CONTROL_C_EXIT) : static_cast<UINT>(event));
}

// Signal-safe.
std::uint32_t console_event_exit_status(int event) {
  return event == 0 ? static_cast<std::uint32_t>(STATUS_CONTROL_C_EXIT) : static_cast<std::uint32_t>(event);
}

// Signal-safe: the system's default handling ends the process with the
// exception code.
std::uint32_t passed_on_exception_status(const ProcessorException& exception) { return exception.code; }

// Signal-safe.
std::size_t exception_record_size() { return sizeof(EXCEPTION_RECORD); }
// Signal-safe.
std::size_t exception_context_size() { return sizeof(CONTEXT); }

// Not signal-safe: start-up. The filter found is kept and passed the
// exceptions that are not handled here.
bool install_exception_handler(ExceptionHandler handler) {
  exception_handler = handler;
  previous_filter = SetUnhandledExceptionFilter(on_unhandled_exception);
  return true;
}

// Not signal-safe: the entry routine. noinline: __builtin_setjmp keeps the
// frame of this function, which must stay whole until body returns.
__attribute__((noinline)) bool call_with_exception_frame(void (*body)()) {
  frame_handler_chain = handler_chain();
  if (__builtin_setjmp(frame_registers) != 0) {
    // Back from the filter: the dispatcher's handler frames are abandoned.
    set_handler_chain(frame_handler_chain);
    InterlockedExchange(&frame_active, 0);
    InterlockedExchange(&exception_stack_taken, 0);
    return true;
  }
  InterlockedExchange(&frame_active, 1);
  body();
  InterlockedExchange(&frame_active, 0);
  return false;
}

// Signal-safe: a jump back into the entry routine's frame.
void leave_exception_frame() {
  if (InterlockedCompareExchange(&frame_active, 0, 0) != 0) __builtin_longjmp(frame_registers, 1);
}

// Signal-safe. The code is the system's own for a non-continuable exception,
// so that without a debugger the filter reports it as number 169.
[[noreturn]] void raise_noncontinuable_exception() {
  RaiseException(EXCEPTION_NONCONTINUABLE_EXCEPTION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  ExitProcess(EXCEPTION_NONCONTINUABLE_EXCEPTION);
}

// Signal-safe.
void debugger_break() { DebugBreak(); }

// Signal-safe.
void ignore_broken_pipes() {}

// Signal-safe.
void suppress_error_dialogs() { SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX); }

// Not signal-safe: start-up. The C library's control word covers the x87
// unit; SSE, which does this program's arithmetic, has a control register of
// its own (the exception masks in bits 7-12, the flags in bits 0-5).
void mask_float_exceptions() {
  _clearfp();
  _controlfp(_EM_INVALID | _EM_ZERODIVIDE | _EM_OVERFLOW | _EM_UNDERFLOW | _EM_INEXACT,
             _EM_INVALID | _EM_ZERODIVIDE | _EM_OVERFLOW | _EM_UNDERFLOW | _EM_INEXACT);
  constexpr unsigned int sse_flags = 0x3Fu;
  constexpr unsigned int sse_masks = _MM_MASK_INVALID | _MM_MASK_DIV_ZERO | _MM_MASK_OVERFLOW | _MM_MASK_UNDERFLOW |
                                     _MM_MASK_INEXACT;
  _mm_setcsr((_mm_getcsr() & ~sse_flags) | sse_masks);
}

// Signal-safe.
std::uint64_t current_thread_number() { return GetCurrentThreadId(); }

// Signal-safe.
[[noreturn]] void park_thread() {
  for (;;) Sleep(INFINITE);
}

}  // namespace platform
