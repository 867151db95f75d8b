/*
 * Formats printf-style text into a buffer the caller supplies, without allocating. The format is
 * walked once: plain characters go straight to the output, while a conversion has its flags,
 * width, precision and length parsed before its argument is taken from the list. Numbers become
 * digits in small local arrays and are then laid out with padding, as text is. All output goes
 * through one bounded writer, which keeps counting once the buffer is full.
 */
#include "runtime_services/text_format.hpp"

#include <cstdint>
#include <cstring>

namespace {

// Invariant: the last byte of out is kept for the terminator, so at most size - 1 characters are
// stored. used counts the characters asked for and may run past size.
struct Output {
  char* out;
  std::size_t size;
  std::size_t used;
  void put(char c) {
    if (used + 1 < size) out[used] = c;
    ++used;
  }
  void put_padding(char c, std::size_t count) {
    // Past the end of out only the count grows, however large it is.
    std::size_t fitting = used + 1 < size ? size - 1 - used : 0;
    if (fitting > count) fitting = count;
    for (std::size_t i = 0; i < fitting; ++i) out[used++] = c;
    used += count - fitting;
  }
};

// Signal-safe.
void put_field(Output& output, const char* text, std::size_t length, bool left, std::size_t width, char pad) {
  std::size_t padding = width > length ? width - length : 0;
  if (!left) {
    // Zero padding goes after a sign.
    if (pad == '0' && length > 0 && text[0] == '-') {
      // The sign goes out ahead of the zeros: -42 with width 5 has a padding of 2 and gives -0042.
      output.put('-');
      ++text;
      --length;
    }
    output.put_padding(pad, padding);
  }
  for (std::size_t i = 0; i < length; ++i) output.put(text[i]);
  if (left) output.put_padding(' ', padding);
}

// Signal-safe. A number: its sign and digits in text, with zeros leading
// zeros of its precision between them.
void put_number(Output& output, const char* text, std::size_t length, std::size_t zeros, bool left, std::size_t width,
                char pad) {
  if (zeros == 0) {
    put_field(output, text, length, left, width, pad);
    return;
  }
  std::size_t sign = length > 0 && text[0] == '-' ? 1 : 0;
  // length already includes the sign. For -42 with width 8 and precision 5, zeros is 3 and total
  // 6, so two spaces come before -00042.
  std::size_t total = length + zeros;
  std::size_t padding = width > total ? width - total : 0;
  if (!left) output.put_padding(' ', padding);
  if (sign != 0) output.put('-');
  output.put_padding('0', zeros);
  for (std::size_t i = sign; i < length; ++i) output.put(text[i]);
  if (left) output.put_padding(' ', padding);
}

}  // namespace

std::size_t for__format_text(char* out, std::size_t out_size, const char* format, std::va_list args) {
  Output output{out, out_size, 0};
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      output.put(*p);
      continue;
    }
    ++p;
    bool left = false;
    char pad = ' ';
    for (;; ++p) {
      if (*p == '-') {
        left = true;
      } else if (*p == '0') {
        pad = '0';
      } else {
        break;
      }
    }
    std::size_t width = 0;
    while (*p >= '0' && *p <= '9') width = width * 10 + static_cast<std::size_t>(*p++ - '0');
    bool has_precision = false;
    std::size_t precision = 0;
    if (*p == '.') {
      has_precision = true;
      ++p;
      while (*p >= '0' && *p <= '9') precision = precision * 10 + static_cast<std::size_t>(*p++ - '0');
    }
    bool is_long = false;
    while (*p == 'l') {
      is_long = true;
      ++p;
    }
    char digits[32];
    switch (*p) {
      case '%':
        output.put('%');
        break;
      case 'c': {
        char c = static_cast<char>(va_arg(args, int));
        put_field(output, &c, 1, left, width, ' ');
        break;
      }
      case 's': {
        const char* text = va_arg(args, const char*);
        if (text == nullptr) text = "(null)";
        std::size_t length = std::strlen(text);
        // The precision cuts the text only after strlen has measured it, so the text needs its
        // terminator even when a precision is given.
        if (has_precision && precision < length) length = precision;
        put_field(output, text, length, left, width, ' ');
        break;
      }
      case 'd':
      case 'i':
      case 'u':
      case 'x':
      case 'X': {
        bool is_signed = *p == 'd' || *p == 'i';
        unsigned radix = (*p == 'x' || *p == 'X') ? 16 : 10;
        const char* alphabet = *p == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
        std::uint64_t magnitude;
        bool negative = false;
        if (is_signed) {
          long long value = is_long ? va_arg(args, long) : va_arg(args, int);
          negative = value < 0;
          // Negated as unsigned, because the most negative long has no positive counterpart and
          // negating it as signed would overflow.
          magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
        } else {
          magnitude = is_long ? va_arg(args, unsigned long) : va_arg(args, unsigned int);
        }
        char reversed[24];
        std::size_t count = 0;
        do {
          reversed[count++] = alphabet[magnitude % radix];
          magnitude /= radix;
        } while (magnitude != 0);
        std::size_t length = 0;
        if (negative) digits[length++] = '-';
        // The zeros a precision asks for are put out, not kept: a precision
        // may be as large as any number, the array only holds the digits.
        std::size_t zeros = has_precision && precision > count ? precision - count : 0;
        while (count > 0) digits[length++] = reversed[--count];
        // A precision overrides the 0 flag: the width is then filled with spaces.
        put_number(output, digits, length, zeros, left, width, has_precision ? ' ' : pad);
        break;
      }
      case '\0':
        // The format ended right after a conversion's start. Stepping back lets the loop's own
        // increment land on the terminator instead of passing it.
        --p;
        break;
      default:
        output.put('%');
        output.put(*p);
        break;
    }
  }
  // Cut text is still terminated, and the result is the length stored, not the length wanted: 10
  // characters into a size of 8 give 7. With size 0 nothing is written.
  if (out_size > 0) out[output.used < out_size ? output.used : out_size - 1] = '\0';
  return output.used < out_size ? output.used : (out_size > 0 ? out_size - 1 : 0);
}

std::size_t for__format_text_args(char* out, std::size_t out_size, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::size_t length = for__format_text(out, out_size, format, args);
  va_end(args);
  return length;
}
