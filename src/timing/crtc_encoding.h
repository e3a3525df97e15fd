// A TimingRecord and the CRTC register bytes that produce it, both ways.
#pragma once

#include <cstdint>

#include "hw/crtc_register_map.h"
#include "ruziru/ruziru.h"

namespace ruziru {

// Results of EncodeCrtcImage: the first register limit the timing exceeds.
enum CrtcEncodeResult : uint32_t {
    kCrtcEncoded = 0,
    kCrtcHTotalTooLarge = 1,
    kCrtcHActiveTooLarge = 2,
    kCrtcHSyncStartTooLarge = 4,
    kCrtcHSyncTooWide = 5,
    kCrtcVTotalTooLarge = 6,
    kCrtcVActiveTooLarge = 7,
    kCrtcVBlankingOutOfRange = 8,
    kCrtcVSyncStartTooLarge = 9,
    kCrtcVSyncTooWide = 10,
};

// On failure the image holds the bytes placed before the failed check and must not be
// written. PixelClock is not read.
uint32_t EncodeCrtcImage(const TimingRecord& timing, CrtcImage& image);
// Returns 0; PixelClock becomes 0, the blanking registers are not read.
uint32_t DecodeCrtcImage(TimingRecord& timing, const CrtcImage& image);

}  // namespace ruziru
