// The three pixel formats a mode can be shown in.
#pragma once

#include <array>
#include <cstdint>

namespace ruziru {

struct PixelFormat {
    uint32_t BitsPerPixel;
    uint32_t FormatCode;
    uint32_t RedMask;
    uint32_t GreenMask;
    uint32_t BlueMask;
    uint32_t AlphaMask;
};

inline constexpr uint32_t kPixelFormats = 3;

// clang-format off
inline constexpr std::array<PixelFormat, kPixelFormats> PixelFormats = {{
    // Bits  Code  Red       Green   Blue    Alpha
    {8,      1,    0,        0,      0,      0},
    {16,     2,    0x7C00,   0x03E0, 0x001F, 0x8000},
    {32,     3,    0xFF0000, 0xFF00, 0xFF,   0xFF000000},
}};
// clang-format on

// The format with exactly these bits per pixel, or null (15 and 24 have none).
constexpr const PixelFormat* FindPixelFormat(uint32_t bitsPerPixel) {
    for (const PixelFormat& format : PixelFormats)
        if (format.BitsPerPixel == bitsPerPixel) return &format;
    return nullptr;
}

}  // namespace ruziru
