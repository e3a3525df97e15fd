// A CRTC image as gtest prints it: each of its 17 bytes with the register it goes to, so that a
// failed comparison names the register that differs. Compare images as
// EXPECT_EQ(CrtcView{image}, CrtcView{expected}).
#pragma once

#include <array>
#include <cstdint>
#include <ostream>

#include "hw/crtc_register_map.h"

namespace testing_support {

// The registers' names, in CrtcImage order (the register numbers are CrtcRegisterMap's).
inline constexpr std::array<const char*, ruziru::kCrtcImageBytes> kCrtcRegisterNames = {
    "horizontal total",
    "horizontal display end",
    "horizontal blank start",
    "horizontal blank end",
    "horizontal retrace start",
    "horizontal retrace end",
    "vertical total",
    "overflow",
    "maximum scan line",
    "vertical retrace start",
    "vertical retrace end",
    "vertical display end",
    "vertical blank start",
    "vertical blank end",
    "clock control",
    "vertical high bits",
    "horizontal high bits"};

struct CrtcView {
    ruziru::CrtcImage image;
    bool operator==(const CrtcView& other) const = default;
};

// "{CR00 horizontal total 0x5F, CR01 horizontal display end 0x4F, ...}"
inline void PrintTo(const CrtcView& view, std::ostream* out) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    *out << '{';
    for (unsigned i = 0; i < ruziru::kCrtcImageBytes; ++i) {
        const uint8_t index = ruziru::CrtcRegisterMap[i].Index;
        const uint8_t value = view.image[i];
        *out << (i == 0 ? "" : ", ") << "CR" << kHex[index >> 4] << kHex[index & 15] << ' '
             << kCrtcRegisterNames[i] << " 0x" << kHex[value >> 4] << kHex[value & 15];
    }
    *out << '}';
}

}  // namespace testing_support
