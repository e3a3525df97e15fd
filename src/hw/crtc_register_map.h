// The 17 CRTC registers a timing is written to, in CrtcImage order, with the bits of each that
// the hardware keeps when the image is written.
#pragma once

#include <array>
#include <cstdint>

#include "hw/crtc_indices.h"

namespace ruziru {

struct CrtcRegister {
    uint8_t Index;
    uint8_t PreserveMask;
};

inline constexpr unsigned kCrtcImageBytes = 17;

// clang-format off
inline constexpr std::array<CrtcRegister, kCrtcImageBytes> CrtcRegisterMap = {{
    {crtc::kHTotal, 0x00},
    {crtc::kHDisplayEnd, 0x00},
    {crtc::kHBlankStart, 0x00},
    {crtc::kHBlankEnd, 0x00},
    {crtc::kHSyncStart, 0x00},
    {crtc::kHSyncEnd, 0x00},
    {crtc::kVTotal, 0x00},
    {crtc::kOverflow, 0x10},
    {crtc::kMaxScanLine, 0x60},
    {crtc::kVSyncStart, 0x00},
    {crtc::kVSyncEnd, 0xF0},
    {crtc::kVDisplayEnd, 0x00},
    {crtc::kVBlankStart, 0x00},
    {crtc::kVBlankEnd, 0x00},
    {crtc::kClockControl, 0xF9},
    {crtc::kVerticalHigh, 0xE0},
    {crtc::kHorizontalHigh, 0xE0},
}};
// clang-format on

using CrtcImage = std::array<uint8_t, kCrtcImageBytes>;

}  // namespace ruziru
