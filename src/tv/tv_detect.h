// The TV encoder's part of the adapter probe: detection on the two-wire bus and the loading
// of the stored TV settings.
#pragma once

#include <cstdint>

#include "ruziru/ruziru.h"

namespace ruziru {

// Reads the identification registers; sets DisplayFlags bit 1 when the encoder answers.
void DetectTvEncoder(TimingContext* context);
// Loads "TvFlickerFilter", "TvBrightness", "TvOutputPort" and "TvContrast" into Tv.
void LoadStoredTvSettings(TimingContext* context);

}  // namespace ruziru
