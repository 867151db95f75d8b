// The active calls through the toolchain's unwinder, image names through the
// dynamic loader, registers from the signal facility's context.
#include "platform/stack_walk.hpp"

#include <dlfcn.h>
#include <sys/auxv.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>
#include <unwind.h>

#include <cstring>

namespace platform {
namespace {

// A stack that never reaches its end (a corrupt chain) still ends the walk.
constexpr std::size_t walk_limit = 4096;

struct Walk {
  FrameVisitor visit;
  void* data;
  StackFrame pending;
  bool has_pending;
  bool own_frame_passed;
  bool stopped;
  std::size_t frames;
};

// The words just above a return address belong to the caller's frame, which
// the address sanitizer may have marked; they are read as the system sees
// them. Signal-safe.
//
// Subtle: after a stack overflow the frame address may lie in the unmapped
// gap below the stack, and a fault inside the fault handler would kill the
// process. The kernel copies the words instead, and reports an address it
// cannot read as a failure rather than a fault; unreadable words read as 0.
bool read_stack_words(std::uintptr_t at, std::uintptr_t* out) {
  struct iovec local = {out, 4 * sizeof(std::uintptr_t)};
  struct iovec remote = {reinterpret_cast<void*>(at), 4 * sizeof(std::uintptr_t)};
  if (process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(local.iov_len)) return true;
  for (std::size_t i = 0; i < 4; ++i) out[i] = 0;
  return false;
}

// Completes the pending frame with what its caller's frame tells (0, 0 after
// the outermost call) and hands it on. Signal-safe.
bool complete_and_visit_pending(Walk& walk, std::uintptr_t return_address, std::uintptr_t frame_address) {
  StackFrame& frame = walk.pending;
  frame.return_address = return_address;
  frame.frame = frame_address;
  frame.has_params = frame_address != 0 && frame_address % sizeof(std::uintptr_t) == 0;
  if (frame.has_params) read_stack_words(frame_address, frame.params);
  walk.has_pending = false;
  ++walk.frames;
  if (!walk.visit(frame, walk.data) || walk.frames >= walk_limit) {
    walk.stopped = true;
    return false;
  }
  return true;
}

// The unwinder shows each call with its code address and the canonical frame
// address of the call it made, which is the call's own stack address; the
// call's frame address and return address come with its caller, so a frame
// is handed on one step late. Signal-safe.
_Unwind_Reason_Code on_frame(_Unwind_Context* context, void* argument) {
  Walk& walk = *static_cast<Walk*>(argument);
  int before_instruction = 0;
  std::uintptr_t pc = _Unwind_GetIPInfo(context, &before_instruction);
  std::uintptr_t stack = _Unwind_GetCFA(context);
  if (!walk.own_frame_passed) {
    // walk_stack's own frame.
    walk.own_frame_passed = true;
    return _URC_NO_REASON;
  }
  if (walk.has_pending && !complete_and_visit_pending(walk, pc, stack)) return _URC_END_OF_STACK;
  if (pc == 0) {
    walk.stopped = true;
    return _URC_END_OF_STACK;
  }
  walk.pending = StackFrame{};
  walk.pending.pc = pc;
  walk.pending.stack = stack;
  walk.pending.after_call = before_instruction == 0;
  walk.has_pending = true;
  return _URC_NO_REASON;
}

// The main program's base address and the file name of its image, found
// once by prepare_stack_walk (or at the first lookup).
const void* main_image_base;
char main_image_file[256];

// The loader names the main program by what it was started as (argument
// zero, which exec -a or a symbolic link chooses); the image itself is
// /proc/self/exe. Signal-safe: dladdr, getauxval and readlink.
void find_main_image() {
  Dl_info info;
  auto headers = getauxval(AT_PHDR);
  if (headers != 0 && dladdr(reinterpret_cast<void*>(headers), &info) != 0) main_image_base = info.dli_fbase;
  char path[1024];
  ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path) return;
  path[length] = '\0';
  const char* name = std::strrchr(path, '/');
  name = name != nullptr ? name + 1 : path;
  std::size_t name_length = std::strlen(name);
  if (name_length >= sizeof main_image_file) return;
  std::memcpy(main_image_file, name, name_length + 1);
}

// Signal-safe.
bool visit_nothing(const StackFrame&, void*) { return true; }

// Signal-safe.
void copy_base_name(const char* path, char* out, std::size_t out_size) {
  const char* name = std::strrchr(path, '/');
  name = name != nullptr ? name + 1 : path;
  std::size_t length = std::strlen(name);
  if (length > out_size - 1) length = out_size - 1;
  std::memcpy(out, name, length);
  out[length] = '\0';
}

}  // namespace

bool stack_walk_available() { return true; }

// Signal-safe as far as the unwinder is.
__attribute__((noinline)) bool walk_stack(FrameVisitor visit, void* data) {
  Walk walk{};
  walk.visit = visit;
  walk.data = data;
  _Unwind_Backtrace(on_frame, &walk);
  // The unwinder ran out of frames: the last one is the outermost call.
  if (walk.has_pending && !walk.stopped) complete_and_visit_pending(walk, 0, 0);
  return walk.frames > 0;
}

// The unwinder walks only from where it stands; it passes through the signal
// frame to the faulting instruction. Signal-safe.
bool walk_stack_from_context(const void*, FrameVisitor, void*) { return false; }

// Signal-safe as far as the loader's lookup is.
bool image_name(std::uintptr_t address, char* out, std::size_t out_size) {
  if (out_size == 0) return false;
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(address), &info) == 0) return false;
  if (main_image_file[0] == '\0') find_main_image();
  if (main_image_file[0] != '\0' && (info.dli_fbase == main_image_base || info.dli_fname == nullptr ||
                                     info.dli_fname[0] == '\0')) {
    copy_base_name(main_image_file, out, out_size);
    return true;
  }
  if (info.dli_fname == nullptr || info.dli_fname[0] == '\0') return false;
  copy_base_name(info.dli_fname, out, out_size);
  return true;
}

void prepare_stack_walk() {
  walk_stack(visit_nothing, nullptr);
  char name[64];
  image_name(reinterpret_cast<std::uintptr_t>(&prepare_stack_walk), name, sizeof name);
}

// Signal-safe.
bool context_addresses(const void* context, std::uintptr_t* pc, std::uintptr_t* sp) {
  if (context == nullptr) return false;
  const mcontext_t& machine = static_cast<const ucontext_t*>(context)->uc_mcontext;
#if defined(__x86_64__)
  *pc = static_cast<std::uintptr_t>(machine.gregs[REG_RIP]);
  *sp = static_cast<std::uintptr_t>(machine.gregs[REG_RSP]);
  return true;
#elif defined(__i386__)
  *pc = static_cast<std::uintptr_t>(machine.gregs[REG_EIP]);
  *sp = static_cast<std::uintptr_t>(machine.gregs[REG_ESP]);
  return true;
#elif defined(__aarch64__)
  *pc = static_cast<std::uintptr_t>(machine.pc);
  *sp = static_cast<std::uintptr_t>(machine.sp);
  return true;
#else
  (void)machine;
  (void)pc;
  (void)sp;
  return false;
#endif
}

// Signal-safe.
std::size_t context_registers(const void* context, RegisterValue* out, std::size_t max) {
  if (context == nullptr) return 0;
  const mcontext_t& machine = static_cast<const ucontext_t*>(context)->uc_mcontext;
  std::size_t count = 0;
  auto put = [&](const char* name, std::uint64_t value) {
    if (count < max) out[count++] = RegisterValue{name, value};
  };
#if defined(__x86_64__) || defined(__i386__)
  static constexpr struct {
    const char* name;
    int index;
  } registers[] = {
#if defined(__x86_64__)
      {"RAX", REG_RAX}, {"RBX", REG_RBX}, {"RCX", REG_RCX},       {"RDX", REG_RDX},   {"RSI", REG_RSI},
      {"RDI", REG_RDI}, {"RBP", REG_RBP}, {"RSP", REG_RSP},       {"R8", REG_R8},     {"R9", REG_R9},
      {"R10", REG_R10}, {"R11", REG_R11}, {"R12", REG_R12},       {"R13", REG_R13},   {"R14", REG_R14},
      {"R15", REG_R15}, {"RIP", REG_RIP}, {"EFLAGS", REG_EFL},    {"CSGSFS", REG_CSGSFS},
      {"ERR", REG_ERR}, {"TRAPNO", REG_TRAPNO}, {"CR2", REG_CR2},
#else
      {"EAX", REG_EAX}, {"EBX", REG_EBX}, {"ECX", REG_ECX}, {"EDX", REG_EDX},       {"ESI", REG_ESI},
      {"EDI", REG_EDI}, {"EBP", REG_EBP}, {"ESP", REG_ESP}, {"EIP", REG_EIP},       {"EFLAGS", REG_EFL},
      {"CS", REG_CS},   {"DS", REG_DS},   {"ES", REG_ES},   {"FS", REG_FS},         {"GS", REG_GS},
      {"SS", REG_SS},   {"ERR", REG_ERR}, {"TRAPNO", REG_TRAPNO},
#endif
  };
  for (const auto& reg : registers) {
    put(reg.name, static_cast<std::uint64_t>(static_cast<std::uintptr_t>(machine.gregs[reg.index])));
  }
#elif defined(__aarch64__)
  static constexpr const char* names[31] = {"X0",  "X1",  "X2",  "X3",  "X4",  "X5",  "X6",  "X7",
                                            "X8",  "X9",  "X10", "X11", "X12", "X13", "X14", "X15",
                                            "X16", "X17", "X18", "X19", "X20", "X21", "X22", "X23",
                                            "X24", "X25", "X26", "X27", "X28", "FP",  "LR"};
  for (std::size_t i = 0; i < 31; ++i) put(names[i], machine.regs[i]);
  put("SP", machine.sp);
  put("PC", machine.pc);
  put("PSTATE", machine.pstate);
#else
  (void)machine;
  (void)put;
#endif
  return count;
}

}  // namespace platform
