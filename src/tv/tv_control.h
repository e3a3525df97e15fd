// The client override of the TV settings: its defaults and TvControl (function 0x1002).
#pragma once

#include <cstdint>

#include "ruziru/ruziru.h"

namespace ruziru {

// TvControl codes.
enum : uint32_t {
    TvCodeVersion = 0,
    TvCodeOutput = 1,
    TvCodeReserved2 = 2,
    TvCodeConnection = 3,
    TvCodeMonitor = 4,
    TvCodeBrightness = 5,
    TvCodeFlicker = 6,
    TvCodeContrast = 7,
    TvCodeFormat = 8,
    TvCodePosition = 9,
    TvCodeReserved10 = 10,
    TvCodeOverride = 11,
};

void SetTvOverrideDefaults(TimingContext* context);
// code: the TV control code; request: a TvControlRequest. 1 when done, 0xFFFF when refused
// (also for a null context, request or input record).
int32_t TvControl(TimingContext* context, uint32_t code, void* request);

}  // namespace ruziru
