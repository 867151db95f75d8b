#pragma once
// Conversions of one value's text (start and length, no terminator needed)
// into a number, with a status; they know nothing of records or units.
// Every conversion writes its result, also when it fails.
#include <cstdint>

enum CvtStatus : int {
  cvt_ok = 0,
  cvt_invalid = 1,          // reals and logicals: the text is not acceptable
  cvt_bad_character = 3,    // integers: a character that is not allowed
  cvt_negative_length = 6,
  cvt_out_of_range = 8,     // integers: outside the result type
};

enum class RealCondition : std::uint8_t { none, invalid_text, overflow };

int cvt_text_to_integer(const char* text, std::int32_t length, std::int32_t* result);
int cvt_text_to_integer64(const char* text, std::int32_t length, std::int64_t* result);
int cvt_text_to_unsigned64(const char* text, std::int32_t length, int radix, std::uint64_t* result);
int cvt_text_to_boolean(const char* text, std::int32_t length, std::int32_t* result);
int cvt_text_to_ieee_s(const char* text, std::int32_t length, float* result);
int cvt_text_to_ieee_t(const char* text, std::int32_t length, double* result);

RealCondition cvtas_a_to_s(const char* text, std::int32_t length, float* result);
RealCondition cvtas_a_to_t(const char* text, std::int32_t length, double* result);
