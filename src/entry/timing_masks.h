// LoadTimingMasks: the three mode masks from the settings store, and the output state the
// miniport is told about.
#pragma once

#include "ruziru/ruziru.h"

namespace ruziru {

void LoadTimingMasks(TimingContext* context);

}  // namespace ruziru
