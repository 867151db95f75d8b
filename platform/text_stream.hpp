#pragma once
// The rule of a text stream, the same on every platform: every LF written goes
// out as CR LF. Converts through a small stack buffer and hands the pieces to
// write (a callable taking a pointer and a size). Signal-safe when write is.
#include <cstddef>

namespace platform {

template <typename Write>
void write_as_text(const char* text, std::size_t length, Write write) {
  char out[1024];
  std::size_t used = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (used + 2 > sizeof out) {
      write(out, used);
      used = 0;
    }
    if (text[i] == '\n') out[used++] = '\r';
    out[used++] = text[i];
  }
  write(out, used);
}

}  // namespace platform
