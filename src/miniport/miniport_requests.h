// The private control requests to the video miniport, and the board state byte it keeps.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ruziru/ruziru.h"

namespace ruziru {

// Device type 0x23 (video), buffered transfer, any access.
constexpr uint32_t MiniportControlCode(uint32_t function) {
    constexpr uint32_t kDeviceVideo = 0x23;
    constexpr uint32_t kMethodBuffered = 0;
    constexpr uint32_t kAnyAccess = 0;
    return kDeviceVideo << 16 | kAnyAccess << 14 | function << 2 | kMethodBuffered;
}

inline constexpr uint32_t kMiniportSetMode = MiniportControlCode(0x103);
inline constexpr uint32_t kMiniportReadValue = MiniportControlCode(0x902);
inline constexpr uint32_t kMiniportWriteValue = MiniportControlCode(0x903);
inline constexpr uint32_t kMiniportWriteState = MiniportControlCode(0x908);
inline constexpr uint32_t kMiniportReadState = MiniportControlCode(0x909);
static_assert(kMiniportSetMode == 0x23040C);
static_assert(kMiniportReadValue == 0x232408);
static_assert(kMiniportWriteValue == 0x23240C);
static_assert(kMiniportWriteState == 0x232420);
static_assert(kMiniportReadState == 0x232424);

// BoardState bits.
inline constexpr uint8_t kStateNoMonitor = 0x01;
inline constexpr uint8_t kStateTv50Hz = 0x02;
inline constexpr uint8_t kStateTvAllowed = 0x04;
inline constexpr uint8_t kStateModeActive = 0x80;

inline constexpr uint32_t kValueRequestNameBytes = 128;
inline constexpr uint32_t kValueRequestNameUnits = kValueRequestNameBytes / 2;

// The record of a settings request: the UTF-16 value name, then for a read the capacity of the
// value buffer, for a write the number of data bytes and their address.
struct ValueRequest {
    uint16_t Name[kValueRequestNameUnits];
    uint32_t Size;
    uint32_t DataAddress;
};
static_assert(sizeof(ValueRequest) == 136);
static_assert(offsetof(ValueRequest, Name) == 0);
static_assert(offsetof(ValueRequest, Size) == 128);
static_assert(offsetof(ValueRequest, DataAddress) == 132);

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
