// Console control events, processor exceptions and the exception frame on POSIX.
#include "platform/signals.hpp"

#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cfenv>
#include <cstdint>

namespace platform {
namespace {

constexpr int console_signals[console_event_count] = {SIGINT, SIGQUIT, SIGHUP};
constexpr int exception_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGABRT};
constexpr int exception_signal_count = sizeof exception_signals / sizeof exception_signals[0];

// A fault this close to the stack pointer, or to the lowest address the main
// stack may reach, is taken for a stack overflow.
constexpr std::uintptr_t stack_overflow_reach = 64 * 1024;
// The gap that the kernel keeps below a growing stack.
constexpr std::uintptr_t stack_guard_gap = 1024 * 1024;

ConsoleEventHandler console_handler;
// The console signals taken by the event thread: those not ignored at launch.
sigset_t taken_console_signals;
ExceptionHandler exception_handler;
struct sigaction previous_actions[exception_signal_count];
std::uintptr_t main_stack_low;

sigjmp_buf exception_frame;
std::atomic<bool> frame_active;

// Signal-safe.
sigset_t signal_set(int signal) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  return set;
}

// Not signal-safe: start-up. A signal ignored when the process started (nohup,
// trap '' INT) is no console event of this process: it is neither blocked
// nor waited for, so that it stays ignored.
sigset_t console_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : console_signals) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
        current.sa_handler == SIG_IGN) {
      continue;
    }
    sigaddset(&set, signal);
  }
  return set;
}

// Signal-safe.
bool is_program_handler(const struct sigaction& action) {
  if ((action.sa_flags & SA_SIGINFO) != 0) return action.sa_sigaction != nullptr;
  return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

// Signal-safe: sigaction, pthread_sigmask, raise and _exit only.
[[noreturn]] void end_by_default_action(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t set = signal_set(signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  // The default action of every signal sent here ends the process.
  _exit(128 + signal);
}

// Not signal-safe (reads /proc through the C library): at start-up only.
void record_stack_limit() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return;
  void* low = nullptr;
  std::size_t size = 0;
  if (pthread_attr_getstack(&attributes, &low, &size) == 0) main_stack_low = reinterpret_cast<std::uintptr_t>(low);
  pthread_attr_destroy(&attributes);
}

// Not signal-safe: at start-up only. A guard page below the stack makes an
// overflow of the handler itself a fault instead of a silent overwrite.
bool obtain_alternate_stack() {
  long page_size = sysconf(_SC_PAGESIZE);
  std::size_t page = page_size > 0 ? static_cast<std::size_t>(page_size) : 4096;
  void* base = mmap(nullptr, alternate_stack_size + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return false;
  mprotect(base, page, PROT_NONE);
  stack_t stack{};
  stack.ss_sp = static_cast<char*>(base) + page;
  stack.ss_size = alternate_stack_size;
  if (sigaltstack(&stack, nullptr) != 0) {
    munmap(base, alternate_stack_size + page);
    return false;
  }
  return true;
}

// Signal-safe.
std::uintptr_t stack_pointer(const void* context) {
  const auto* machine = &static_cast<const ucontext_t*>(context)->uc_mcontext;
#if defined(__x86_64__)
  return static_cast<std::uintptr_t>(machine->gregs[REG_RSP]);
#elif defined(__i386__)
  return static_cast<std::uintptr_t>(machine->gregs[REG_ESP]);
#elif defined(__aarch64__)
  return static_cast<std::uintptr_t>(machine->sp);
#else
  (void)machine;
  return 0;
#endif
}

// Signal-safe.
bool in_range(std::uintptr_t address, std::uintptr_t low, std::uintptr_t high) {
  return address >= low && address <= high;
}

// Signal-safe.
bool is_stack_overflow(const siginfo_t* info, const void* context) {
  // A segment violation sent by a process carries no fault address.
  if (info->si_code <= 0) return false;
  auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  std::uintptr_t sp = stack_pointer(context);
  const std::uintptr_t reach = stack_overflow_reach;
  if (sp != 0 && in_range(address, sp > reach ? sp - reach : 0, sp + reach)) return true;
  if (main_stack_low != 0) {
    // Below the main stack's lowest address lies the kernel's guard gap.
    std::uintptr_t below = stack_guard_gap + reach;
    if (in_range(address, main_stack_low > below ? main_stack_low - below : 0, main_stack_low + reach)) return true;
  }
  return false;
}

// Signal-safe.
ExceptionKind classify(int signal, const siginfo_t* info, const void* context) {
  int code = info->si_code;
  switch (signal) {
    case SIGSEGV:
      return is_stack_overflow(info, context) ? ExceptionKind::stack_overflow : ExceptionKind::access_violation;
    case SIGBUS:
      return code == BUS_ADRALN ? ExceptionKind::misalignment : ExceptionKind::in_page_error;
    case SIGTRAP:
      return code == TRAP_TRACE ? ExceptionKind::single_step : ExceptionKind::breakpoint;
    case SIGILL:
      return code == ILL_PRVOPC || code == ILL_PRVREG ? ExceptionKind::privileged_instruction
                                                       : ExceptionKind::illegal_instruction;
    case SIGABRT:
      return ExceptionKind::noncontinuable;
    case SIGFPE:
      switch (code) {
        case FPE_INTDIV: return ExceptionKind::integer_divide_by_zero;
        case FPE_INTOVF: return ExceptionKind::integer_overflow;
        case FPE_FLTRES: return ExceptionKind::float_inexact;
        case FPE_FLTSUB: return ExceptionKind::array_bounds;
        case FPE_FLTINV: return ExceptionKind::float_invalid;
        case FPE_FLTDIV: return ExceptionKind::float_divide_by_zero;
        case FPE_FLTOVF: return ExceptionKind::float_overflow;
        case FPE_FLTUND: return ExceptionKind::float_underflow;
        default: return ExceptionKind::other;
      }
    default:
      return ExceptionKind::other;
  }
}

// Signal-safe.
int exception_signal_index(int signal) {
  for (int i = 0; i < exception_signal_count; ++i) {
    if (exception_signals[i] == signal) return i;
  }
  return -1;
}

// Signal-safe.
void clear_alignment_check() {
#if defined(__x86_64__)
  // The kernel leaves EFLAGS.AC as the faulting code had it; the handler's
  // own code makes unaligned accesses and must not fault on them.
  asm volatile("pushfq; andq $~0x40000, (%%rsp); popfq" ::: "memory", "cc");
#endif
}

// Signal-safe.
[[gnu::noinline]] void handle_processor_exception(int signal, siginfo_t* info, void* context) {
  int index = exception_signal_index(signal);
  if (exception_handler != nullptr && index >= 0) {
    ProcessorException exception{};
    exception.kind = classify(signal, info, context);
    exception.code = (static_cast<std::uint32_t>(signal) << 8) | (static_cast<std::uint32_t>(info->si_code) & 0xFFu);
    exception.record = info;
    exception.context = context;
    exception.program_handler = is_program_handler(previous_actions[index]);
    exception_handler(exception);
  }
  // Not handled here: pass it on.
  if (index >= 0 && is_program_handler(previous_actions[index])) {
    const struct sigaction& previous = previous_actions[index];
    if ((previous.sa_flags & SA_SIGINFO) != 0) {
      previous.sa_sigaction(signal, info, context);
    } else {
      previous.sa_handler(signal);
    }
    return;
  }
  end_by_default_action(signal);
}

// Signal-safe: the handler of every processor exception signal. It has no
// locals of its own, so that nothing runs before the alignment check is
// cleared (an instrumented frame would write its guards unaligned).
void on_processor_exception(int signal, siginfo_t* info, void* context) {
  clear_alignment_check();
  handle_processor_exception(signal, info, context);
}

// Not signal-safe, and it need not be: the console event thread is no signal
// handler; it takes the event signals with sigwait and runs the handler as
// ordinary code.
void* console_event_thread(void*) {
  sigset_t wanted = taken_console_signals;
  for (;;) {
    int signal = 0;
    if (sigwait(&wanted, &signal) != 0) continue;
    for (int event = 0; event < console_event_count; ++event) {
      if (console_signals[event] == signal) console_handler(event);
    }
  }
  return nullptr;
}

}  // namespace

// Not signal-safe: start-up.
bool start_console_events(ConsoleEventHandler handler) {
  console_handler = handler;
  sigset_t events = console_signal_set();
  taken_console_signals = events;
  bool none_taken = true;
  for (int signal : console_signals) {
    if (sigismember(&events, signal) == 1) none_taken = false;
  }
  if (none_taken) return true;
  pthread_sigmask(SIG_BLOCK, &events, nullptr);
  // The event thread starts with every signal blocked: it takes its own with
  // sigwait, and no other signal is delivered to it.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  // The default stack size follows the stack limit and may be more than the
  // address space left; the event thread needs little.
  pthread_attr_setstacksize(&attributes, event_thread_stack_size);
  pthread_t thread;
  int started = pthread_create(&thread, &attributes, console_event_thread, nullptr);
  pthread_attr_destroy(&attributes);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (started != 0) {
    pthread_sigmask(SIG_UNBLOCK, &events, nullptr);
    return false;
  }
  return true;
}

// Not signal-safe: the event thread.
bool console_event_has_program_handler(int event) {
  struct sigaction current {};
  if (sigaction(console_signals[event], nullptr, &current) != 0) return false;
  return is_program_handler(current);
}

// Not signal-safe: the event thread. The program's handler runs in this
// thread, delivered by raise while the signal is unblocked here.
void pass_on_console_event(int event) {
  int signal = console_signals[event];
  sigset_t set = signal_set(signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// Signal-safe.
[[noreturn]] void end_process_after_console_event(int event) {
  if (event == 0) end_by_default_action(SIGINT);
  _exit(event);
}

// Signal-safe.
std::uint32_t console_event_exit_status(int event) {
  return event == 0 ? 128u + SIGINT : static_cast<std::uint32_t>(event);
}

// Signal-safe. The code holds the signal in bits 15-8.
std::uint32_t passed_on_exception_status(const ProcessorException& exception) {
  return 128u + ((exception.code >> 8) & 0xFFu);
}

// Signal-safe.
std::size_t exception_record_size() { return sizeof(siginfo_t); }
// Signal-safe.
std::size_t exception_context_size() { return sizeof(ucontext_t); }

// Not signal-safe: start-up. The actions found are kept: a handler that the
// program installed before is passed the exceptions.
bool install_exception_handler(ExceptionHandler handler) {
  exception_handler = handler;
  record_stack_limit();
  bool on_alternate_stack = obtain_alternate_stack();
  struct sigaction action {};
  action.sa_sigaction = on_processor_exception;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | (on_alternate_stack ? SA_ONSTACK : 0);
  bool installed = true;
  for (int i = 0; i < exception_signal_count; ++i) {
    if (sigaction(exception_signals[i], &action, &previous_actions[i]) != 0) installed = false;
  }
  return installed;
}

// Not signal-safe: the entry routine.
bool call_with_exception_frame(void (*body)()) {
  if (sigsetjmp(exception_frame, 1) != 0) {
    frame_active.store(false);
    return true;
  }
  frame_active.store(true);
  body();
  frame_active.store(false);
  return false;
}

// Signal-safe: leaves the handler with siglongjmp, which restores the mask
// saved by the frame.
void leave_exception_frame() {
  if (frame_active.load()) siglongjmp(exception_frame, 1);
}

// Signal-safe.
[[noreturn]] void raise_noncontinuable_exception() {
  raise(SIGABRT);
  end_by_default_action(SIGABRT);
}

// Signal-safe.
void debugger_break() { raise(SIGTRAP); }

// Not signal-safe: start-up.
void ignore_broken_pipes() {
  struct sigaction current {};
  if (sigaction(SIGPIPE, nullptr, &current) != 0) return;
  if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) return;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

// Signal-safe.
void suppress_error_dialogs() {}

// Not signal-safe: start-up. Non-stop mode: feholdexcept masks all five.
void mask_float_exceptions() {
  std::feclearexcept(FE_ALL_EXCEPT);
  std::fenv_t as_started;
  std::feholdexcept(&as_started);
}

// Signal-safe.
std::uint64_t current_thread_number() { return static_cast<std::uint64_t>(gettid()); }

// Signal-safe.
[[noreturn]] void park_thread() {
  for (;;) pause();
}

}  // namespace platform
