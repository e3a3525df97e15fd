// The per-mode picture position: the "Adjust" setting moves the syncs inside the blanking of
// a timing, the totals and the active area staying as they are.
#pragma once

#include <cstdint>

#include "ruziru/ruziru.h"

namespace ruziru {

// Moves the syncs of timing by the mode's stored setting. 0 when the setting asked for more
// than the blanking allows and the corrected setting was written back; 1 otherwise.
uint32_t ApplyPositionAdjust(TimingContext* context, TimingRecord& timing, uint32_t refresh);
// The horizontal settings the timing allows, in cells; returns 1.
uint32_t HorizontalAdjustRange(const TimingRecord& timing, int32_t& minimum, int32_t& maximum);

}  // namespace ruziru
