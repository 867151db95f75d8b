// The conversion of a value text into a logical value: the first letter
// decides, after blanks and an optional point.
#include <cstdint>

#include "numeric_text/numeric_text.hpp"

int cvt_text_to_boolean(const char* text, std::int32_t length, std::int32_t* result) {
  *result = 0;
  if (length < 0) return cvt_negative_length;
  std::int32_t i = 0;
  while (i < length && text[i] == ' ') ++i;
  if (i == length) return cvt_ok;
  if (text[i] == '.') {
    ++i;
    if (i == length) return cvt_invalid;
  }
  switch (text[i]) {
    case 'T':
    case 't':
      *result = -1;
      return cvt_ok;
    case 'F':
    case 'f':
      return cvt_ok;
    default:
      return cvt_invalid;
  }
}
