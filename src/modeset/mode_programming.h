// The sequences behind the mode calls: ProgramMode asks the miniport to set the mode, produces
// the mode's timing from its source and programs the hardware; ProgramTiming writes a timing
// into the CRTC, the pixel-clock synthesiser and the TV encoder.
#pragma once

#include <cstdint>

#include "ruziru/ruziru.h"

namespace ruziru {

uint32_t ProgramMode(TimingContext* context, uint32_t row, ModeRequest& request, uint32_t reapply);
void ProgramTiming(TimingContext* context, uint32_t row, const TimingRecord& timing,
                   uint32_t bitsPerPixel);
// 1 when the current mode was programmed again, 0 when it was not.
uint32_t RematchCurrentMode(TimingContext* context);

}  // namespace ruziru
