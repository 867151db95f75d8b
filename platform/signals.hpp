#pragma once
// Console control events, processor exceptions and the entry routine's
// exception frame, as the operating system delivers them.
//
// On POSIX a console control event is a signal: SIGINT is control-C (event 0),
// SIGQUIT control-BREAK (1), SIGHUP window-CLOSE (2). Every thread keeps them
// blocked; one thread of their own takes them with sigwait, so that nothing of
// the run-time layer runs inside a signal handler for them. A processor
// exception is a synchronous signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP,
// SIGABRT), taken by a handler that runs on an alternate stack.
#include <cstddef>
#include <cstdint>

namespace platform {

// ---- Console control events

inline constexpr int console_event_count = 3;

// Called on the event thread (an ordinary thread, not a signal handler) with
// the event number.
using ConsoleEventHandler = void (*)(int event);

// Blocks the console event signals in the calling thread, and so in every
// thread it starts later, and starts the thread that receives them (POSIX: on
// a small stack of its own, event_thread_stack_size bytes, as the process's
// default may be more than a tight address-space limit allows). A signal that
// was ignored
// when the process started is left out: it stays ignored. False when that
// thread cannot be started: the signals are then unblocked again and keep
// their default action.
inline constexpr std::size_t event_thread_stack_size = 64 * 1024;
bool start_console_events(ConsoleEventHandler handler);

// Whether the program has installed a handler of its own for the signal behind
// the event; asked without changing it. Not signal-safe: for the event thread.
bool console_event_has_program_handler(int event);

// Hands the event to the program's own handler for its signal, on the calling
// thread. Not signal-safe: for the event thread.
void pass_on_console_event(int event);

// Ends the process as this platform ends it after a taken console event. On
// POSIX control-C ends by SIGINT's own default action (a shell reports 130; a
// calling script sees an interrupted child), control-BREAK with status 1 and
// window-CLOSE with status 2. Signal-safe.
[[noreturn]] void end_process_after_console_event(int event);

// The status that end_process_after_console_event shows the parent, as a
// shell's $? shows it (POSIX: 128 + 2 after control-C, which ends by SIGINT).
// Signal-safe.
std::uint32_t console_event_exit_status(int event);

// ---- Processor exceptions

enum class ExceptionKind : std::uint8_t {
  access_violation,
  stack_overflow,
  misalignment,
  in_page_error,
  breakpoint,
  single_step,
  illegal_instruction,
  privileged_instruction,
  integer_divide_by_zero,
  integer_overflow,
  array_bounds,
  float_inexact,
  float_invalid,
  float_divide_by_zero,
  float_overflow,
  float_underflow,
  float_denormal_operand,  // raised on Windows only: POSIX has no such signal code
  float_stack_check,       // Windows only: the x87 register stack over- or underflowed
  noncontinuable,
  invalid_disposition,  // Windows only: a handler answered the dispatcher wrongly
  other,
};

struct ProcessorException {
  ExceptionKind kind;
  // The platform's code of the exception. POSIX: the signal number in bits
  // 15-8 and the low byte of si_code in bits 7-0. Windows: the exception code.
  std::uint32_t code;
  const void* record;  // POSIX: the siginfo_t; Windows: the EXCEPTION_RECORD
  const void* context;  // POSIX: the ucontext_t; Windows: the CONTEXT
  // The program had installed a handler of its own for the exception's
  // signal before start-up installed the run-time layer's.
  bool program_handler;
};

// Called inside the signal handler, on the alternate stack. Returning means
// that the exception is not handled here: it is passed on (to the program's
// own handler when there is one, else to the signal's default action, which
// ends the process). Must be signal-safe.
using ExceptionHandler = void (*)(const ProcessorException& exception);

// Sizes of the copies that the exception information block keeps.
std::size_t exception_record_size();
std::size_t exception_context_size();

// Installs the handler for every processor exception signal, on an alternate
// stack of alternate_stack_size bytes obtained now for the calling thread.
// Without that stack the handler runs on the thread's own stack (a stack
// overflow then ends the process by its signal). False when the handler
// cannot be installed.
inline constexpr std::size_t alternate_stack_size = 256 * 1024;
bool install_exception_handler(ExceptionHandler handler);

// The status that an exception passed on to the platform's default handling
// shows the parent (POSIX: 128 + the signal, as a shell's $? shows it;
// Windows: the exception code). Signal-safe.
std::uint32_t passed_on_exception_status(const ProcessorException& exception);

// Calls body inside the entry routine's exception frame. Returns false when
// body returns, true when it was left through a handled exception.
bool call_with_exception_frame(void (*body)());

// Leaves the exception frame from the exception handler, as a handled
// exception; returns only when no frame is active. Signal-safe.
void leave_exception_frame();

// Raises the non-continuable exception (POSIX: SIGABRT); when it comes back,
// the default action of SIGABRT ends the process. Signal-safe.
[[noreturn]] void raise_noncontinuable_exception();

// Requests a debugger break (POSIX: SIGTRAP). Signal-safe.
void debugger_break();

// ---- Process-wide odds and ends of start-up

// A write to a pipe that nobody reads fails (POSIX: SIGPIPE becomes ignored
// when it has its default action; an ignored one or a handler of the
// program's stays), so that the write's failure is reported or passed over
// instead of ending the process. Windows has no such signal: nothing to do.
// Not signal-safe: start-up.
void ignore_broken_pipes();

// Asks the system not to show dialog boxes of its own for critical device
// errors, program faults and files it cannot find. POSIX has none: nothing to do.
void suppress_error_dialogs();

// Clears the pending floating-point exception flags and masks the five
// exceptions (invalid operation, division by zero, overflow, underflow,
// inexact result) in every unit that computes in floating point (x87 and SSE
// on x86); the denormal-operand mask, the rounding and the precision stay as
// they are. Not signal-safe: start-up.
void mask_float_exceptions();

// A number for the calling thread, never 0. Signal-safe.
std::uint64_t current_thread_number();

// Stops the calling thread for good; another thread ends the process.
// Signal-safe.
[[noreturn]] void park_thread();

}  // namespace platform
