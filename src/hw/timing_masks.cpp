// Placeholder until the settings store exists: the built-in masks.
#include "hw/timing_masks.h"

namespace ruziru {

void LoadTimingMasks(TimingContext* context) {
    context->TimingGroupMask = 3;
    context->AttributeMask = 0xC0;
    context->TvTimingGroupMask = 4;
}

}  // namespace ruziru
