#pragma once
// One line of JSON, an object of named values, built in a fixed buffer of the
// caller's: no allocation and no lock, so that it can be built at any end of
// the process, also inside a signal handler. Every routine is signal-safe.
//
// Texts may hold any bytes. A well-formed UTF-8 sequence is kept as it is; a
// byte outside one (a name in another code page, a cut sequence) becomes
// \u00XX, the character of the same number, so that the line is always
// valid UTF-8 and parses as JSON. Quotes, backslashes and control bytes are
// escaped.
#include <cstddef>
#include <cstdint>

struct JsonLine {
  char* data;
  std::size_t capacity;
  std::size_t length;
  bool overflow;  // something did not fit: the line is not to be used
  bool empty;     // no value yet: the next one needs no comma
};

// Starts the object: "{".
void for__json_begin(JsonLine* line, char* buffer, std::size_t capacity);

// The worst case of a text of length bytes once escaped.
constexpr std::size_t for__json_text_room(std::size_t length) { return 6 * length + 2; }

void for__json_text(JsonLine* line, const char* name, const char* text, std::size_t length);
void for__json_null(JsonLine* line, const char* name);
void for__json_bool(JsonLine* line, const char* name, bool value);
void for__json_unsigned(JsonLine* line, const char* name, std::uint64_t value);
void for__json_signed(JsonLine* line, const char* name, std::int64_t value);
// A duration in seconds with six decimals.
void for__json_seconds(JsonLine* line, const char* name, std::uint64_t nanoseconds);

// Ends the object and the line: "}" and LF. False when something did not fit.
bool for__json_end(JsonLine* line);
