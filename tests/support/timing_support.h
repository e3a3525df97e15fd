// Timings compared field by field, printed in record order when they differ.
#pragma once

#include <array>
#include <cstdint>

#include "ruziru/ruziru.h"

namespace timing_support {

using TimingFields = std::array<uint32_t, 10>;

inline TimingFields Fields(const TimingRecord& t) {
    return {t.HTotal,  t.HActive,     t.HFrontPorch, t.HSyncWidth, t.VTotal,
            t.VActive, t.VFrontPorch, t.VSyncWidth,  t.PixelClock, t.Flags};
}

}  // namespace timing_support
