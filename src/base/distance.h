// How far apart two values lie: their difference taken unsigned, so that no pair overflows.
#pragma once

#include <cstdint>

namespace ruziru {

inline constexpr uint32_t Distance(uint32_t a, uint32_t b) {
    return a > b ? a - b : b - a;
}

inline constexpr uint32_t Distance(int32_t a, int32_t b) {
    return a < b ? static_cast<uint32_t>(b) - static_cast<uint32_t>(a)
                 : static_cast<uint32_t>(a) - static_cast<uint32_t>(b);
}

}  // namespace ruziru
