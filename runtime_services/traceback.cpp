// The traceback that follows a diagnostic: a table of the active calls, or
// under FOR_ENABLE_VERBOSE_STACK_TRACE a block of raw walk data per call.
#include <cstdint>
#include <cstring>

#include "platform/stack_walk.hpp"
#include "runtime_services/traceback.hpp"
#include "runtime_services/env_switch.hpp"
#include "runtime_services/text_format.hpp"

namespace {

constexpr std::size_t standard_rows = 20;
constexpr const char* unknown = "Unknown";
constexpr const char* no_image_name = "****Can't get image name*";

// Addresses in the verbose form take the full width of the machine word.
constexpr const char* word_format = sizeof(std::uintptr_t) > 4 ? "%16.16lX" : "%8.8lX";

struct Trace {
  char* area;
  std::size_t used;
  std::size_t capacity;  // the area's size less its closing NUL
  bool verbose;
  // While waiting, frames are passed over until the one at start_pc: the
  // walk then starts at the faulting instruction.
  bool waiting;
  std::uintptr_t start_pc;
  const void* context;
  std::size_t frames;
};

// Signal-safe.
bool append(Trace& trace, const char* text, std::size_t length) {
  if (trace.used + length > trace.capacity) return false;
  std::memcpy(trace.area + trace.used, text, length);
  trace.used += length;
  trace.area[trace.used] = '\0';
  return true;
}

// Signal-safe.
unsigned long word(std::uintptr_t value) { return static_cast<unsigned long>(value); }

// Signal-safe.
void image_of(const platform::StackFrame& frame, char* out, std::size_t out_size) {
  // A return address may lie just past the end of the calling image.
  std::uintptr_t address = frame.after_call && frame.pc > 0 ? frame.pc - 1 : frame.pc;
  if (!platform::image_name(address, out, out_size)) {
    std::size_t length = std::strlen(no_image_name);
    if (length > out_size - 1) length = out_size - 1;
    std::memcpy(out, no_image_name, length);
    out[length] = '\0';
  }
}

// One line of walk data: the label, then the value in hexadecimal.
// Signal-safe.
std::size_t put_word(char* out, std::size_t out_size, const char* label, std::uintptr_t value) {
  std::size_t length = for__format_text_args(out, out_size, "  %-16s", label);
  length += for__format_text_args(out + length, out_size - length, word_format, word(value));
  length += for__format_text_args(out + length, out_size - length, "\n");
  return length;
}

// An address of the walk with its segment and addressing mode: flat memory
// has one segment, 0. Signal-safe.
std::size_t put_address(char* out, std::size_t out_size, const char* name, std::uintptr_t offset) {
  char label[24];
  for__format_text_args(label, sizeof label, "%s.Offset:", name);
  std::size_t length = put_word(out, out_size, label, offset);
  for__format_text_args(label, sizeof label, "%s.Segment:", name);
  length += for__format_text_args(out + length, out_size - length, "  %-16s%4.4X\n", label, 0u);
  for__format_text_args(label, sizeof label, "%s.Mode:", name);
  length += for__format_text_args(out + length, out_size - length, "  %-16sFlat\n", label);
  return length;
}

// The registers at the exception, four to a line. Signal-safe.
bool append_register_dump(Trace& trace) {
  static const char heading[] = "Hex Dump Of Exception Record Context Information:\n\n";
  if (!append(trace, heading, sizeof heading - 1)) return false;
  // Room for every register of the platforms: 64-bit ARM has 34.
  platform::RegisterValue registers[40];
  std::size_t count = platform::context_registers(trace.context, registers, sizeof registers / sizeof registers[0]);
  for (std::size_t i = 0; i < count; ++i) {
    char text[40];
    std::size_t length = for__format_text_args(text, sizeof text, "%6s: ", registers[i].name);
    length += for__format_text_args(text + length, sizeof text - length, word_format,
                                    static_cast<unsigned long>(registers[i].value));
    length += for__format_text_args(text + length, sizeof text - length, i % 4 == 3 || i + 1 == count ? "\n" : "  ");
    if (!append(trace, text, length)) return false;
  }
  return append(trace, "\n", 1);
}

// Signal-safe.
bool append_standard_row(Trace& trace, const platform::StackFrame& frame) {
  if (trace.frames == 0) {
    char header[96];
    std::size_t length = for__format_text_args(header, sizeof header, "%-19.19s%-10.10s%-19.19s%-12.12s%-19.19s\n",
                                               "Image", "PC", "Routine", "Line", "Source");
    if (!append(trace, header, length)) return false;
  }
  char image[64];
  image_of(frame, image, sizeof image);
  char row[160];
  std::size_t length = for__format_text_args(row, sizeof row, "%-17.17s  %8.8lX  %-17.17s  %10.10s  %s\n", image,
                                             word(frame.pc), unknown, unknown, unknown);
  if (!append(trace, row, length)) return false;
  ++trace.frames;
  return trace.frames < standard_rows;
}

// Signal-safe.
bool append_verbose_block(Trace& trace, const platform::StackFrame& frame) {
  if (trace.frames == 0) {
    static const char heading[] = "\n\nTraceback symbolic or hex stack dump follows:\n\n";
    if (!append(trace, heading, sizeof heading - 1)) return false;
    if (trace.context != nullptr && !append_register_dump(trace)) return false;
  }
  char image[256];
  image_of(frame, image, sizeof image);
  char block[1536];
  std::size_t size = sizeof block;
  std::size_t length = for__format_text_args(
      block, size,
      "--------- Frame # %u ----------------------------------------------------\n"
      "Image:            %s\n"
      "Routine name:     %s\n"
      "Source file:      %s\n"
      "Line number:      %s\n"
      "Info from StackFrame is:\n",
      static_cast<unsigned>(trace.frames), image, unknown, unknown, unknown);
  length += put_address(block + length, size - length, "PC", frame.pc);
  length += put_address(block + length, size - length, "Return", frame.return_address);
  length += put_address(block + length, size - length, "Frame", frame.frame);
  length += put_address(block + length, size - length, "Stack", frame.stack);
  for (std::size_t i = 0; i < 4; ++i) {
    char label[24];
    for__format_text_args(label, sizeof label, "Params[%u]:", static_cast<unsigned>(i));
    length += put_word(block + length, size - length, label, frame.has_params ? frame.params[i] : 0);
  }
  length += for__format_text_args(block + length, size - length, "\n");
  // The walk ends when the next block would not fit.
  if (!append(trace, block, length)) return false;
  ++trace.frames;
  return true;
}

// Signal-safe.
bool on_frame(const platform::StackFrame& frame, void* data) {
  Trace& trace = *static_cast<Trace*>(data);
  if (trace.waiting) {
    if (frame.pc != trace.start_pc) return true;
    trace.waiting = false;
  }
  return trace.verbose ? append_verbose_block(trace, frame) : append_standard_row(trace, frame);
}

// Signal-safe.
bool finds_start(const platform::StackFrame& frame, void* data) {
  Trace& trace = *static_cast<Trace*>(data);
  if (frame.pc == trace.start_pc) trace.waiting = false;
  return trace.waiting;
}

}  // namespace

// Signal-safe as far as the platform's walk is.
std::size_t for_stack_trace(char* area, std::size_t used, std::size_t size, const void* context) {
  if (area == nullptr || size == 0 || used >= size || !platform::stack_walk_available()) return used;
  Trace trace{};
  trace.area = area;
  trace.used = used;
  trace.capacity = size - 1;
  trace.verbose = for_check_env_name("FOR_ENABLE_VERBOSE_STACK_TRACE");
  std::uintptr_t start_sp = 0;
  if (platform::context_addresses(context, &trace.start_pc, &start_sp)) {
    trace.context = context;
    // Where the system walks from the context itself, the walk starts there.
    if (platform::walk_stack_from_context(context, on_frame, &trace)) return trace.used;
    // The faulting instruction must be on the walk (the unwinder passes
    // through the signal frame); when it is not, the walk starts here.
    trace.waiting = true;
    platform::walk_stack(finds_start, &trace);
    bool found = !trace.waiting;
    trace.waiting = found;
  }
  platform::walk_stack(on_frame, &trace);
  return trace.used;
}

void for__prepare_stack_trace() { platform::prepare_stack_walk(); }
