#pragma once
// Walking the active calls, naming the image that holds a code address, and
// the registers of a processor context, for the traceback.
#include <cstddef>
#include <cstdint>

namespace platform {

// One active call, as the walk sees it.
struct StackFrame {
  std::uintptr_t pc;              // code address: where the call continues
  std::uintptr_t return_address;  // the caller's code address; 0 for the outermost call
  std::uintptr_t frame;           // the call's frame address (canonical frame address); 0 when unknown
  std::uintptr_t stack;           // the call's stack pointer where it calls the next one
  std::uintptr_t params[4];       // the words at the frame address, above the return address
  bool has_params;                // false when the frame address is unknown
  bool after_call;                // pc follows a call instruction (not a faulting one)
};

// Gets each frame from the innermost outward; returns false to end the walk.
using FrameVisitor = bool (*)(const StackFrame& frame, void* data);

// Whether the system can walk the stack at all.
bool stack_walk_available();

// Walks from the caller of walk_stack outward, ending after the outermost
// call or when the visitor says so. False when no walk could be made.
// Signal-safe as far as the system's unwinder is: no allocation here.
bool walk_stack(FrameVisitor visit, void* data);

// Walks from a processor context (as the exception facility gives it)
// outward, its first frame the faulting instruction. False when the system
// cannot walk from a context, or no frame was found: the caller then walks
// from where it stands. Signal-safe as far as the system's walker is.
bool walk_stack_from_context(const void* context, FrameVisitor visit, void* data);

// The file name, without directory, of the program image or library that
// holds the address; false when it cannot be had. Signal-safe as far as the
// dynamic loader's lookup is: no allocation here.
bool image_name(std::uintptr_t address, char* out, std::size_t out_size);

// A first walk and image lookup, so that the unwinder and the loader do their
// one-time set-up outside a signal handler.
void prepare_stack_walk();

// The instruction and stack pointer of a processor context (as the signal
// facility gives it); false when the context or the processor is unknown.
// Signal-safe.
bool context_addresses(const void* context, std::uintptr_t* pc, std::uintptr_t* sp);

struct RegisterValue {
  const char* name;
  std::uint64_t value;
};

// The general registers of a processor context; returns how many were put
// into out (at most max). Signal-safe.
std::size_t context_registers(const void* context, RegisterValue* out, std::size_t max);

}  // namespace platform
