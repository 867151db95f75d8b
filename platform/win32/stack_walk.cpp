// The active calls through the system's debugging library (dbghelp.dll,
// loaded at the first traceback), image names through the loader, registers
// from the exception's CONTEXT.
#include "platform/stack_walk.hpp"

#include <windows.h>
#include <dbghelp.h>

#include <cstring>

namespace platform {
namespace {

// A stack that never reaches its end (a corrupt chain) still ends the walk.
constexpr std::size_t walk_limit = 4096;

using StackWalk64Function = BOOL(WINAPI*)(DWORD, HANDLE, HANDLE, LPSTACKFRAME64, PVOID,
                                          PREAD_PROCESS_MEMORY_ROUTINE64, PFUNCTION_TABLE_ACCESS_ROUTINE64,
                                          PGET_MODULE_BASE_ROUTINE64, PTRANSLATE_ADDRESS_ROUTINE64);
using SymInitializeFunction = BOOL(WINAPI*)(HANDLE, PCSTR, BOOL);

struct DebugLibrary {
  StackWalk64Function stack_walk;
  PFUNCTION_TABLE_ACCESS_ROUTINE64 function_table_access;
  PGET_MODULE_BASE_ROUTINE64 module_base;
};

DebugLibrary library;
volatile LONG library_state;  // 0 not tried, 1 loaded, 2 not available

// Loads the library once; later calls see the first one's outcome.
// Safe in the exception filter as far as the loader is: the first traceback
// may be made there.
bool load_library() {
  LONG state = InterlockedCompareExchange(&library_state, 0, 0);
  if (state != 0) return state == 1;
  HMODULE module = LoadLibraryA("dbghelp.dll");
  bool loaded = false;
  if (module != nullptr) {
    auto initialize = reinterpret_cast<SymInitializeFunction>(
        reinterpret_cast<void*>(GetProcAddress(module, "SymInitialize")));
    library.stack_walk =
        reinterpret_cast<StackWalk64Function>(reinterpret_cast<void*>(GetProcAddress(module, "StackWalk64")));
    library.function_table_access = reinterpret_cast<PFUNCTION_TABLE_ACCESS_ROUTINE64>(
        reinterpret_cast<void*>(GetProcAddress(module, "SymFunctionTableAccess64")));
    library.module_base = reinterpret_cast<PGET_MODULE_BASE_ROUTINE64>(
        reinterpret_cast<void*>(GetProcAddress(module, "SymGetModuleBase64")));
    // The walk asks the library for each module's unwind data: the process's
    // modules are made known to it first.
    loaded = initialize != nullptr && library.stack_walk != nullptr && library.function_table_access != nullptr &&
             library.module_base != nullptr && initialize(GetCurrentProcess(), nullptr, TRUE);
  }
  InterlockedExchange(&library_state, loaded ? 1 : 2);
  return loaded;
}

// Walks from the context; the first frame is passed over when skip_first
// (walk_stack's own). The context is the walk's working copy.
// Safe in the exception filter as far as the library is: no allocation here.
bool walk_from(CONTEXT* context, bool from_exception, bool skip_first, FrameVisitor visit, void* data) {
  if (!load_library()) return false;
  STACKFRAME64 frame;
  std::memset(&frame, 0, sizeof frame);
  frame.AddrPC.Offset = context->Eip;
  frame.AddrPC.Mode = AddrModeFlat;
  frame.AddrFrame.Offset = context->Ebp;
  frame.AddrFrame.Mode = AddrModeFlat;
  frame.AddrStack.Offset = context->Esp;
  frame.AddrStack.Mode = AddrModeFlat;
  HANDLE process = GetCurrentProcess();
  HANDLE thread = GetCurrentThread();
  std::size_t frames = 0;
  bool first = true;
  for (std::size_t step = 0; step < walk_limit; ++step) {
    if (!library.stack_walk(IMAGE_FILE_MACHINE_I386, process, thread, &frame, context, nullptr,
                            library.function_table_access, library.module_base, nullptr)) {
      break;
    }
    if (frame.AddrPC.Offset == 0) break;
    bool faulting = first && from_exception;
    bool skip = first && skip_first;
    first = false;
    if (skip) continue;
    StackFrame out{};
    out.pc = static_cast<std::uintptr_t>(frame.AddrPC.Offset);
    out.return_address = static_cast<std::uintptr_t>(frame.AddrReturn.Offset);
    out.frame = static_cast<std::uintptr_t>(frame.AddrFrame.Offset);
    out.stack = static_cast<std::uintptr_t>(frame.AddrStack.Offset);
    for (std::size_t i = 0; i < 4; ++i) out.params[i] = static_cast<std::uintptr_t>(frame.Params[i]);
    out.has_params = out.frame != 0;
    out.after_call = !faulting;
    ++frames;
    if (!visit(out, data)) break;
    if (out.return_address == 0) break;
  }
  return frames > 0;
}

// Safe in the exception filter.
void copy_base_name(const char* path, char* out, std::size_t out_size) {
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  }
  std::size_t length = std::strlen(name);
  if (length > out_size - 1) length = out_size - 1;
  std::memcpy(out, name, length);
  out[length] = '\0';
}

}  // namespace

// Loads the library at the first call: the first traceback asks this first.
bool stack_walk_available() { return load_library(); }

// Safe in the exception filter as far as the library is.
__attribute__((noinline)) bool walk_stack(FrameVisitor visit, void* data) {
  CONTEXT context;
  std::memset(&context, 0, sizeof context);
  context.ContextFlags = CONTEXT_FULL;
  // The context of this function, at the return from the capture.
  RtlCaptureContext(&context);
  return walk_from(&context, false, true, visit, data);
}

// Safe in the exception filter as far as the library is.
bool walk_stack_from_context(const void* context, FrameVisitor visit, void* data) {
  if (context == nullptr) return false;
  CONTEXT copy;
  std::memcpy(&copy, context, sizeof copy);
  return walk_from(&copy, true, false, visit, data);
}

// Safe in the exception filter: the loader's lookup takes no allocation here.
bool image_name(std::uintptr_t address, char* out, std::size_t out_size) {
  if (out_size == 0) return false;
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCSTR>(address), &module)) {
    return false;
  }
  char path[MAX_PATH + 1];
  DWORD length = GetModuleFileNameA(module, path, sizeof path);
  if (length == 0 || length >= sizeof path) return false;
  path[length] = '\0';
  copy_base_name(path, out, out_size);
  return true;
}

// The debugging library is loaded at the first traceback, not before: a run
// without a diagnostic never loads it.
void prepare_stack_walk() {}

// Signal-safe.
bool context_addresses(const void* context, std::uintptr_t* pc, std::uintptr_t* sp) {
  if (context == nullptr) return false;
  const auto* registers = static_cast<const CONTEXT*>(context);
  *pc = registers->Eip;
  *sp = registers->Esp;
  return true;
}

// Signal-safe.
std::size_t context_registers(const void* context, RegisterValue* out, std::size_t max) {
  if (context == nullptr) return 0;
  const auto& c = *static_cast<const CONTEXT*>(context);
  const RegisterValue registers[] = {
      {"EAX", c.Eax},       {"EBX", c.Ebx},      {"ECX", c.Ecx},   {"EDX", c.Edx},   {"ESI", c.Esi},
      {"EDI", c.Edi},       {"EBP", c.Ebp},      {"ESP", c.Esp},   {"EIP", c.Eip},   {"EFLAGS", c.EFlags},
      {"CS", c.SegCs},      {"DS", c.SegDs},     {"ES", c.SegEs},  {"FS", c.SegFs},  {"GS", c.SegGs},
      {"SS", c.SegSs},
  };
  std::size_t count = 0;
  for (const auto& reg : registers) {
    if (count < max) out[count++] = reg;
  }
  return count;
}

}  // namespace platform
