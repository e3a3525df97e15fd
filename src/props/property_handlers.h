// The handlers of the property table: the nine TV properties (3 to 11), the refresh rate (14),
// the picture position (18) and the hardware tuning items (20).
#pragma once

#include <cstdint>

#include "ruziru/ruziru.h"

namespace ruziru {

// The signatures must match PropertyHandler, because PropertyCall reaches these functions through
// a table indexed by property number. It has already refused a null context, but it passes input
// and output on as they stand in the request, so a handler has to check both before using them.
// The returned Result code goes back to the caller, cast to a signed integer.
uint32_t PropTvOutput(TimingContext* context, const void* input, void* output, uint32_t);
uint32_t PropTvFlicker(TimingContext* context, const void* input, void* output, uint32_t);
uint32_t PropTvRate(TimingContext* context, const void* input, void* output, uint32_t);
uint32_t PropTvPort(TimingContext* context, const void* input, void* output, uint32_t);
uint32_t PropTvSense(TimingContext* context, const void* input, void* output, uint32_t);
uint32_t PropTvBrightness(TimingContext* context, const void* input, void* output, uint32_t);
uint32_t PropTvVariant(TimingContext* context, const void* input, void* output, uint32_t);
uint32_t PropTvPosition(TimingContext* context, const void* input, void* output, uint32_t);
uint32_t PropTvContrast(TimingContext* context, const void* input, void* output, uint32_t);
uint32_t PropRefreshRate(TimingContext* context, const void* input, void* output, uint32_t);
uint32_t PropPositionAdjust(TimingContext* context, const void* input, void* output, uint32_t);
uint32_t PropTuningItems(TimingContext* context, const void* input, void* output,
                         uint32_t outputSize);

}  // namespace ruziru
