// The TV picture position kept per resolution under "TvPos": base-16 text of a 32-bit number
// whose low half is PositionX and high half PositionY, each 16-bit two's complement.
#pragma once

#include <cstdint>

#include "ruziru/ruziru.h"

namespace ruziru {

// The ranges the TV position property allows.
inline constexpr int32_t kTvPositionLimitX = 25;
inline constexpr int32_t kTvPositionLimitY = 20;

struct TvPosition {
    int32_t X;
    int32_t Y;
};

uint32_t PackTvPosition(TvPosition position);
TvPosition UnpackTvPosition(uint32_t packed);

// The stored position of a resolution, (0, 0) when none is stored. A stored value outside the
// property's ranges is clamped into them: the position is reached by busy-waited steps, and
// an unchecked value could hold the display driver for minutes.
TvPosition ReadStoredTvPosition(TimingContext* context, uint32_t width, uint32_t height);
// 0 when stored, 1 when the settings store refused it.
uint32_t WriteStoredTvPosition(TimingContext* context, uint32_t width, uint32_t height,
                               TvPosition position);

}  // namespace ruziru
