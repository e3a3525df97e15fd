// The handlers of the property table besides the TV properties (tv_property.h): the refresh
// rate (14), the picture position (18) and the hardware tuning items (20).
#pragma once

#include <cstdint>

#include "ruziru/ruziru.h"

namespace ruziru {

uint32_t PropRefreshRate(TimingContext* context, const void* input, void* output, uint32_t);
uint32_t PropPositionAdjust(TimingContext* context, const void* input, void* output, uint32_t);
uint32_t PropTuningItems(TimingContext* context, const void* input, void* output,
                         uint32_t outputSize);

}  // namespace ruziru
