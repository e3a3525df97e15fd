// The CRTC register indices the library reaches: the VGA's, and the controller's extensions
// from 0x19 on (written only while the sequencer's lock register holds the unlock value).
#pragma once

#include <cstdint>

namespace ruziru::crtc {

enum Index : uint8_t {
    kHTotal = 0x00,
    kHDisplayEnd = 0x01,
    kHBlankStart = 0x02,
    kHBlankEnd = 0x03,
    kHSyncStart = 0x04,
    kHSyncEnd = 0x05,
    kVTotal = 0x06,
    kOverflow = 0x07,
    kMaxScanLine = 0x09,
    kVSyncStart = 0x10,
    kVSyncEnd = 0x11,  // bit 7 protects 0x00-0x07
    kVDisplayEnd = 0x12,
    kOffset = 0x13,
    kUnderline = 0x14,
    kVBlankStart = 0x15,
    kVBlankEnd = 0x16,
    kOffsetHigh = 0x19,      // bits 5-7: the offset's bits 8-10
    kClockControl = 0x1A,    // timing extension
    kVerticalHigh = 0x25,    // bit 10 of the vertical counters, bit 6 of the blank end
    kHorizontalHigh = 0x2D,  // bit 8 of the horizontal cell counters
    kWindowControl = 0x38,   // what the next register window access means
    kBusSense = 0x3E,        // bit 3: the two-wire bus's data line
    kBusLines = 0x3F,        // bit 5 SCL out, bit 4 SDA out
};

}  // namespace ruziru::crtc
