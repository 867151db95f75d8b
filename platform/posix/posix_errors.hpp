#pragma once
#include <cstdint>

namespace platform {
// The layer's own error number for a file that another process holds locked;
// above every errno value.
inline constexpr std::uint32_t sharing_violation_error = 0x10000u + 32u;
}  // namespace platform
