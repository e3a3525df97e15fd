// The scan-line offset: the distance between the starts of two lines in video memory, in
// units of 8 bytes, or 16 when the CRTC counts in double words (CRTC 0x14 bit 6).
#pragma once

#include <cstdint>

#include "ruziru/ruziru.h"

namespace ruziru {

// Writes CRTC 0x13 and bits 5-7 of CRTC 0x19; offset bits above bit 10 are dropped.
void SetLineOffset(TimingContext* context, uint32_t bytesPerLine);

}  // namespace ruziru
