#pragma once
// Writing a 32-bit integer into a field of fixed width.
#include <cstdint>

// The output conversions' status for a value that does not fit its field:
// the field then holds w asterisks. Not a failure: nothing reports it.
inline constexpr int cvt_field_filled_with_asterisks = 2;

// Output conversion of a 32-bit integer into w characters with at least m
// digits: 0, or cvt_field_filled_with_asterisks. flags: none are defined;
// this system passes 0.
int cvt_integer_to_text(std::int32_t value, std::uint32_t w, std::uint32_t m, std::uint32_t flags,
                        char* destination);
