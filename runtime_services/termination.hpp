#pragma once
#include <cstddef>
#include <cstdint>

// Closes every connected unit, once per process, passing over a busy one.
void for__exit_handler();

// Runs the termination handler and ends the process with status.
[[noreturn]] void for_exit(std::uint32_t status);

// The stop statement; this system passes no text and no stop code.
[[noreturn]] void for_stop_core(const char* text, std::size_t length, std::uint32_t flags);
