// A line of JSON in a fixed buffer, with texts of any bytes escaped.
#include "runtime_services/json_line.hpp"

#include <cstring>

namespace {

constexpr char hex_digits[] = "0123456789abcdef";

// Signal-safe.
void put(JsonLine* line, const char* bytes, std::size_t count) {
  // The room is found by subtraction because length never passes capacity, while length + count
  // could wrap. A piece that does not fit is dropped whole, and every later piece with it, so
  // callers need no checks of their own until for__json_end.
  if (line->overflow || count > line->capacity - line->length) {
    line->overflow = true;
    return;
  }
  std::memcpy(line->data + line->length, bytes, count);
  line->length += count;
}

// Signal-safe.
void put_char(JsonLine* line, char c) { put(line, &c, 1); }

// Signal-safe.
void put_escaped_byte(JsonLine* line, unsigned char byte) {
  char escape[6] = {'\\', 'u', '0', '0', hex_digits[byte >> 4], hex_digits[byte & 0xF]};
  put(line, escape, sizeof escape);
}

// Signal-safe.
bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence that starts at text, 0 when
// none does: no overlong forms, no surrogates, nothing beyond U+10FFFF.
// Signal-safe.
std::size_t utf8_sequence_length(const unsigned char* text, std::size_t left) {
  unsigned char lead = text[0];
  std::size_t length;
  unsigned char low = 0x80;  // the range of the second byte
  unsigned char high = 0xBF;
  // C0 and C1 are left out as leads: they could only begin overlong forms of ASCII characters.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // E0 with a second byte below A0 would be overlong (under U+0800); ED with one above 9F would
    // be a surrogate.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    // F0 with a second byte below 90 would be overlong (under U+10000); F4 with one above 8F would
    // pass U+10FFFF.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // The length test comes first, so that a sequence cut off by the end of the text is refused
  // without reading past it.
  if (left < length || text[1] < low || text[1] > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!is_continuation(text[i])) return 0;
  }
  return length;
}

// Signal-safe.
void put_name(JsonLine* line, const char* name) {
  // The name goes in unescaped, so it must hold no quote, backslash or control byte.
  if (!line->empty) put_char(line, ',');
  line->empty = false;
  put_char(line, '"');
  put(line, name, std::strlen(name));
  put(line, "\":", 2);
}

// Signal-safe.
void put_decimal(JsonLine* line, std::uint64_t value, std::size_t min_digits) {
  // Twenty digits hold the largest 64-bit value, 18446744073709551615. They are filled from the
  // end, lowest first, so min_digits must not exceed 20.
  char digits[20];
  std::size_t count = 0;
  do {
    digits[sizeof digits - 1 - count] = static_cast<char>('0' + value % 10);
    value /= 10;
    ++count;
  } while (value != 0 || count < min_digits);
  put(line, digits + sizeof digits - count, count);
}

}  // namespace

// Signal-safe.
void for__json_begin(JsonLine* line, char* buffer, std::size_t capacity) {
  *line = JsonLine{buffer, capacity, 0, false, true};
  put_char(line, '{');
}

// Signal-safe.
void for__json_text(JsonLine* line, const char* name, const char* text, std::size_t length) {
  put_name(line, name);
  put_char(line, '"');
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  std::size_t i = 0;
  while (i < length) {
    unsigned char byte = bytes[i];
    if (byte >= 0x80) {
      std::size_t sequence = utf8_sequence_length(bytes + i, length - i);
      if (sequence == 0) {
        put_escaped_byte(line, byte);
        ++i;
      } else {
        put(line, text + i, sequence);
        i += sequence;
      }
      continue;
    }
    switch (byte) {
      case '"': put(line, "\\\"", 2); break;
      case '\\': put(line, "\\\\", 2); break;
      case '\n': put(line, "\\n", 2); break;
      case '\r': put(line, "\\r", 2); break;
      case '\t': put(line, "\\t", 2); break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          put_escaped_byte(line, byte);
        } else {
          put_char(line, static_cast<char>(byte));
        }
    }
    ++i;
  }
  put_char(line, '"');
}

// Signal-safe.
void for__json_null(JsonLine* line, const char* name) {
  put_name(line, name);
  put(line, "null", 4);
}

// Signal-safe.
void for__json_bool(JsonLine* line, const char* name, bool value) {
  put_name(line, name);
  if (value) {
    put(line, "true", 4);
  } else {
    put(line, "false", 5);
  }
}

// Signal-safe.
void for__json_unsigned(JsonLine* line, const char* name, std::uint64_t value) {
  put_name(line, name);
  put_decimal(line, value, 1);
}

// Signal-safe.
void for__json_signed(JsonLine* line, const char* name, std::int64_t value) {
  put_name(line, name);
  std::uint64_t magnitude = static_cast<std::uint64_t>(value);
  // Negating as unsigned also covers the lowest value, -9223372036854775808, whose magnitude does
  // not fit in a signed 64-bit integer.
  if (value < 0) {
    put_char(line, '-');
    magnitude = 0 - magnitude;
  }
  put_decimal(line, magnitude, 1);
}

// Signal-safe.
void for__json_seconds(JsonLine* line, const char* name, std::uint64_t nanoseconds) {
  put_name(line, name);
  // Parts of a microsecond are cut off, not rounded: 1999 nanoseconds give 0.000001.
  std::uint64_t microseconds = nanoseconds / 1000;
  put_decimal(line, microseconds / 1000000, 1);
  put_char(line, '.');
  // The zero padding keeps the fraction's place value: 2005000000 nanoseconds give 2.005000, where
  // unpadded digits would read 2.5000.
  put_decimal(line, microseconds % 1000000, 6);
}

// Signal-safe.
bool for__json_end(JsonLine* line) {
  // No terminating null is added; the line is the first length bytes of data.
  put(line, "}\n", 2);
  return !line->overflow;
}
