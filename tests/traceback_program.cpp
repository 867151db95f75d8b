// A small program for the traceback tests: it creates the exception
// information block as start-up does, descends a number of calls and issues a
// diagnostic, or faults and reports the fault from a signal handler of its
// own, which makes the faulting address known to the tests.
//
//   traceback_program severe DEPTH   severe 24 after DEPTH nested calls
//   traceback_program error          error 200 while an exception is being
//                                    reported, then error 72 without, exit 3
//   traceback_program released       severe 24 without the block
//   traceback_program fault DEPTH    an access violation after DEPTH calls;
//                                    the faulting address goes to standard
//                                    output, then severe 157 from the handler
//   traceback_program memory N       severe 24 with no text area left and
//                                    the next N requests for memory failing
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/stack_walk.hpp"
#include "runtime_services/diagnostic_code.hpp"
#include "runtime_services/test_hooks.hpp"
#include "runtime_services/text_area.hpp"
#include "runtime_services/traceback.hpp"
#include "runtime_services/diagnostics.hpp"
#include "runtime_services/exception_info.hpp"
#include "runtime_services/memory.hpp"
#include "runtime_services/text_format.hpp"

namespace {

ExceptionInfo* block;
char alternate_stack[1 << 16];

enum class Action { severe, fault };

volatile int sink;
volatile std::uintptr_t unmapped_address = 16;

__attribute__((noinline)) void descend(int depth, Action action) {
  if (depth > 0) {
    descend(depth - 1, action);
    sink = sink + 1;  // no tail call: every level stays on the stack
    return;
  }
  if (action == Action::severe) {
    for__issue_diagnostic(severe_code(err_end_of_file), 2, 1, "file.dat");
  } else {
    *reinterpret_cast<volatile int*>(unmapped_address) = 1;
  }
}

void on_fault(int, siginfo_t* info, void* context) {
  std::memcpy(block->exception_record, info, sizeof(siginfo_t));
  std::memcpy(block->context, context, sizeof(ucontext_t));
  block->exception_present = true;
  std::uintptr_t pc = 0;
  std::uintptr_t sp = 0;
  platform::context_addresses(block->context, &pc, &sp);
  char text[32];
  std::size_t length = for__format_text_args(text, sizeof text, "%lX\n", static_cast<unsigned long>(pc));
  if (::write(1, text, length) < 0) std::_Exit(99);
  for__issue_diagnostic(severe_code(err_access_violation), 0);
}

void catch_faults() {
  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_sigaction = on_fault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  sigaction(SIGSEGV, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const char* mode = argv[1];
  int number = argc > 2 ? std::atoi(argv[2]) : 0;
  block = for__create_excpt_info();
  if (block == nullptr) return 2;
  for__l_excpt_info = block;
  for__prepare_stack_trace();

  if (std::strcmp(mode, "severe") == 0) {
    descend(number, Action::severe);
  } else if (std::strcmp(mode, "error") == 0) {
    *block->reporting = true;
    for__issue_diagnostic(error_code(err_console_event), 1, "control-C");
    *block->reporting = false;
    for__issue_diagnostic(error_code(err_float_overflow), 0);
    return 3;
  } else if (std::strcmp(mode, "released") == 0) {
    for__l_excpt_info = nullptr;
    descend(0, Action::severe);
  } else if (std::strcmp(mode, "fault") == 0) {
    catch_faults();
    descend(number, Action::fault);
  } else if (std::strcmp(mode, "memory") == 0) {
    // Every text area held, whether kept in reserve or from the heap; then
    // the next requests fail.
    for__fail_vm_after(0, 1L << 30);
    while (for__take_text_area() != nullptr) {
    }
    for__fail_vm_after(0, number);
    descend(0, Action::severe);
  }
  return 2;
}
