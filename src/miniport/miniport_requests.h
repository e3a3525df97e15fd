// The private control requests to the video miniport, and the board state byte it keeps.
#pragma once

#include <cstdint>

#include "ruziru/ruziru.h"

namespace ruziru {

// Switches the board into the mode the 32-byte request names; the result is not examined.
void MiniportSetMode(TimingContext* context, const ModeRequest& request);
// The board state byte; 0 when the read fails.
uint8_t ReadBoardState(TimingContext* context);
// Writes (state read AND keepMask) OR newBits.
void UpdateBoardState(TimingContext* context, uint8_t keepMask, uint8_t newBits);

}  // namespace ruziru
