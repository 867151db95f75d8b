// A test-only program: runs start-up as the product does, then, inside the
// same exception handling, faults on purpose as its first argument chooses.
//
//   fault_program CHOICE [ARGUMENT...]
//
// The environment variable QOR_FAULT_EARLY, read by an initialiser that runs
// before start-up, prepares what start-up must undo or respect: "traps" unmasks
// every floating-point exception, "flags" raises every floating-point flag,
// "own-handlers" installs handlers of the program's own for SIGSEGV and SIGINT.
#include <dirent.h>
#include <fcntl.h>
#include <fenv.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime_services/startup.hpp"
#include "runtime_services/termination.hpp"

namespace {

int argument_count;
char** arguments;
bool started_before_main;

volatile int int_zero = 0;
volatile int int_one = 1;
volatile double float_zero = 0.0;
volatile double float_one = 1.0;
volatile double float_three = 3.0;
volatile double float_huge = DBL_MAX;
volatile double float_tiny = DBL_MIN;
volatile int stop_depth = INT_MAX;
volatile double float_sink;
volatile int int_sink;

void say(const char* text) {
  ssize_t ignored = write(1, text, std::strlen(text));
  (void)ignored;
}

void own_handler(int signal_number) {
  char text[64];
  int length = std::snprintf(text, sizeof text, "own handler for signal %d\n", signal_number);
  ssize_t ignored = write(2, text, static_cast<std::size_t>(length));
  (void)ignored;
  _exit(7);
}

[[gnu::constructor(101)]] void before_start_up() {
  const char* early = std::getenv("QOR_FAULT_EARLY");
  if (early == nullptr) return;
  if (std::strcmp(early, "traps") == 0) feenableexcept(FE_ALL_EXCEPT);
  if (std::strcmp(early, "flags") == 0) feraiseexcept(FE_ALL_EXCEPT);
  if (std::strcmp(early, "own-handlers") == 0) {
    ::signal(SIGSEGV, own_handler);
    ::signal(SIGINT, own_handler);
  }
}

void access_violation() {
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  *static_cast<volatile int*>(page) = 1;
}

void misaligned_access() {
  alignas(8) static char data[16];
  int value = 0;
#if defined(__x86_64__)
  // With EFLAGS.AC set, an unaligned load faults. The red zone is stepped
  // over before pushfq.
  asm volatile(
      "sub $128, %%rsp\n\t"
      "pushfq\n\t"
      "orq $0x40000, (%%rsp)\n\t"
      "popfq\n\t"
      "movl (%1), %0\n\t"
      "pushfq\n\t"
      "andq $~0x40000, (%%rsp)\n\t"
      "popfq\n\t"
      "add $128, %%rsp"
      : "=r"(value)
      : "r"(data + 1)
      : "memory", "cc");
#endif
  int_sink = value;
}

void in_page_error() {
  // A mapping beyond the end of its (empty) file.
  int file = memfd_create("empty", 0);
  void* page = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, file, 0);
  int_sink = *static_cast<volatile int*>(page);
}

[[gnu::no_sanitize("undefined")]] void integer_divide() { int_sink = int_one / int_zero; }

[[gnu::noinline]] int recurse(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  if (depth == stop_depth) return 0;
  int deeper = recurse(depth + 1);
  frame[1] = static_cast<char>(deeper);
  return frame[0] + frame[1];
}

void float_trap(int exception, double (*operation)()) {
  feenableexcept(exception);
  float_sink = operation();
}

// Sends the signal to this thread with the chosen si_code, as the kernel
// would report a fault of that kind.
void queue_signal(int signal_number, int code) {
  siginfo_t info;
  std::memset(&info, 0, sizeof info);
  info.si_signo = signal_number;
  info.si_code = code;
  syscall(SYS_rt_tgsigqueueinfo, getpid(), gettid(), signal_number, &info);
}

// Start-up masked every floating-point exception that the early initialiser
// unmasked: these give their default results.
void masked_float() {
  float_sink = float_one / float_zero;
  float_sink = float_zero / float_zero;
  float_sink = float_huge * float_three;
  float_sink = float_tiny / float_huge;
  float_sink = float_one / float_three;
  say("masked\n");
}

void flags_state() { say(fetestexcept(FE_ALL_EXCEPT) == 0 ? "clear\n" : "pending\n"); }

void wait_for_a_signal() {
  if (argument_count > 2) {
    int ready = open(arguments[2], O_WRONLY | O_CREAT, 0644);
    close(ready);
  }
  for (;;) pause();
}

// Start-up acts once: calling it again starts no second event thread.
void report_start() {
  for_rtl_init_();
  int threads = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(tasks)) {
      if (entry->d_name[0] != '.') ++threads;
    }
    closedir(tasks);
  }
  char text[64];
  std::snprintf(text, sizeof text, "%s, %d threads\n", started_before_main ? "before main" : "in main", threads);
  say(text);
}

struct Choice {
  const char* name;
  void (*run)();
};

const Choice choices[] = {
    {"segv", access_violation},
    {"misaligned", misaligned_access},
    {"in-page", in_page_error},
    {"illegal", [] { __builtin_trap(); }},
    {"breakpoint", [] { asm volatile("int3"); }},
    {"divide", integer_divide},
    {"abort", [] { std::abort(); }},
    {"stack-overflow", [] { int_sink = recurse(0); }},
    {"float-invalid", [] { float_trap(FE_INVALID, [] { return float_zero / float_zero; }); }},
    {"float-divide", [] { float_trap(FE_DIVBYZERO, [] { return float_one / float_zero; }); }},
    {"float-overflow", [] { float_trap(FE_OVERFLOW, [] { return float_huge * float_three; }); }},
    {"float-underflow", [] { float_trap(FE_UNDERFLOW, [] { return float_tiny / float_huge; }); }},
    {"float-inexact", [] { float_trap(FE_INEXACT, [] { return float_one / float_three; }); }},
    {"masked-float", masked_float},
    {"float-flags", flags_state},
    {"started", report_start},
    {"wait", wait_for_a_signal},
    {"queue", [] {
       if (argument_count > 3) queue_signal(std::atoi(arguments[2]), std::atoi(arguments[3]));
     }},
    {"return", [] {}},
};

void fault() {
  const char* wanted = argument_count > 1 ? arguments[1] : "";
  for (const Choice& choice : choices) {
    if (std::strcmp(choice.name, wanted) == 0) {
      choice.run();
      return;
    }
  }
  say("unknown choice\n");
  _exit(99);
}

}  // namespace

int main(int argc, char** argv) {
  // The initialisers ran start-up when the console event signals are blocked already.
  sigset_t mask;
  sigprocmask(SIG_BLOCK, nullptr, &mask);
  started_before_main = sigismember(&mask, SIGINT) == 1;
  for_rtl_init_();
  argument_count = argc;
  arguments = argv;
  for__run_guarded(fault);
  for_rtl_finish_();
}
