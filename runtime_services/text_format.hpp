#pragma once
// A small printf-style formatter for diagnostics: %d %i %u %x %X %s %c %%,
// with the flags '-' and '0', a width, a precision and the length 'l'.
// Signal-safe: no allocation, no lock, no locale.
#include <cstdarg>
#include <cstddef>

// Formats into out (always NUL-terminated when out_size > 0); returns the
// length written, cut to out_size - 1.
std::size_t for__format_text(char* out, std::size_t out_size, const char* format, std::va_list args);
std::size_t for__format_text_args(char* out, std::size_t out_size, const char* format, ...);
