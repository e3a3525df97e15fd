// The private control requests to the video miniport, and the board state byte it keeps.
#pragma once

#include <cstdint>

#include "platform/miniport_protocol.h"
#include "ruziru/ruziru.h"

namespace ruziru {

// The protocol's facts under the names the library's code uses.
using miniport::kStateModeActive;
using miniport::kStateNoMonitor;
using miniport::kStateTv50Hz;
using miniport::kStateTvAllowed;
using miniport::ValueRequest;

// Switches the board into the mode the 32-byte request names; the result is not examined.
void MiniportSetMode(TimingContext* context, const ModeRequest& request);
// The board state byte; 0 when the read fails.
uint8_t ReadBoardState(TimingContext* context);
// Writes (state read AND keepMask) OR newBits.
void UpdateBoardState(TimingContext* context, uint8_t keepMask, uint8_t newBits);

// Fills request with the UTF-16 form of name; 0 on success, 1 when there is no name.
uint32_t BuildValueRequest(const char* name, ValueRequest& request);
// The request's result: 0 with *returned bytes stored into buffer, or non-zero.
uint32_t MiniportReadValue(TimingContext* context, ValueRequest& request, void* buffer,
                           uint32_t size, uint32_t* returned);
// The request's result: 0 when the miniport stored the size bytes of data.
uint32_t MiniportWriteValue(TimingContext* context, ValueRequest& request, const void* data,
                            uint32_t size);

}  // namespace ruziru
