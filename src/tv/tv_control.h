// TV control: the override settings and TvControl (function 0x1002).
#pragma once

#include <cstdint>

#include "ruziru/ruziru.h"

namespace ruziru {

void SetTvOverrideDefaults(TimingContext* context);
int32_t TvControl(TimingContext* context, uint32_t code, void* request);

}  // namespace ruziru
