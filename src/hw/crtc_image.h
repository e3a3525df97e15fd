// Writing and reading the 17 CRTC registers of a mode through the CrtcRegisterMap.
#pragma once

#include "hw/crtc_register_map.h"
#include "ruziru/ruziru.h"

namespace ruziru {

// Unlocks, then writes each register; one with a preserve mask keeps its masked bits as the
// hardware holds them (the image byte is ORed in, so it can set but never clear them).
void WriteCrtcImage(TimingContext* context, const CrtcImage& image);
// Reads the whole registers, without unlocking or masking.
void ReadCrtcImage(TimingContext* context, CrtcImage& image);

}  // namespace ruziru
