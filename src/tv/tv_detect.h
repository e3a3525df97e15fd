// The TV encoder's part of the adapter probe: detection on the two-wire bus and the loading
// of the stored TV settings.
#pragma once

#include <cstdint>

#include "ruziru/ruziru.h"

namespace ruziru {

// Reads identification register 7 and, only when it reads 0, register 11; sets DisplayFlags
// bit 1 when the low four bits of register 11 read 7.
void DetectTvEncoder(TimingContext* context);
// Loads "TvFlickerFilter", "TvBrightness", "TvOutputPort" and "TvContrast", in that order,
// into Tv. Reads nothing when DisplayFlags bit 1 is clear (no encoder found).
void LoadStoredTvSettings(TimingContext* context);

}  // namespace ruziru
