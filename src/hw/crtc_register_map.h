// The 17 CRTC registers a timing is written to, in CrtcImage order, with the bits of each that
// the hardware keeps when the image is written.
#pragma once

#include <array>
#include <cstdint>

namespace ruziru {

struct CrtcRegister {
    uint8_t Index;
    uint8_t PreserveMask;
};

inline constexpr unsigned kCrtcImageBytes = 17;

// clang-format off
inline constexpr std::array<CrtcRegister, kCrtcImageBytes> CrtcRegisterMap = {{
    {0x00, 0x00},
    {0x01, 0x00},
    {0x02, 0x00},
    {0x03, 0x00},
    {0x04, 0x00},
    {0x05, 0x00},
    {0x06, 0x00},
    {0x07, 0x10},
    {0x09, 0x60},
    {0x10, 0x00},
    {0x11, 0xF0},
    {0x12, 0x00},
    {0x15, 0x00},
    {0x16, 0x00},
    {0x1A, 0xF9},
    {0x25, 0xE0},
    {0x2D, 0xE0},
}};
// clang-format on

using CrtcImage = std::array<uint8_t, kCrtcImageBytes>;

}  // namespace ruziru
