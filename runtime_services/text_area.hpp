#pragma once
// The area in which a diagnostic's message line and traceback are put
// together before they are written in one piece.
#include <cstddef>

inline constexpr std::size_t text_area_size = 16384;

// A zero-filled area for the message line and traceback; null when it cannot
// be had. for__give_text_area gives it back.
char* for__take_text_area();
void for__give_text_area(char* area);
