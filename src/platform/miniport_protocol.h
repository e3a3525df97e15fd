// What the library and the video miniport agree on: the private control codes, the layout of
// the requests they carry, the status values the miniport answers with, and the bits of the
// board state byte it keeps. The library sends these requests; the virtual board's miniport and
// the QEMU kernel's stand-in answer them; all three include this header, so that a code or an
// offset cannot drift between them. The codes, the value request and the state bits are the
// public header's, which a display driver's own miniport reads; this adds what the library and
// the board's miniport make of them. Freestanding: no library beyond the fixed-width integers.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "ruziru/ruziru.h"

namespace miniport {

// Device type 0x23 (video), buffered transfer, any access.
constexpr uint32_t ControlCode(uint32_t function) {
    constexpr uint32_t kDeviceVideo = 0x23;
    constexpr uint32_t kMethodBuffered = 0;
    constexpr uint32_t kAnyAccess = 0;
    return kDeviceVideo << 16 | kAnyAccess << 14 | function << 2 | kMethodBuffered;
}

// The five requests: set a mode, read and write a settings value, write and read the state.
inline constexpr uint32_t kSetMode = ControlCode(0x103);
inline constexpr uint32_t kReadValue = ControlCode(0x902);
inline constexpr uint32_t kWriteValue = ControlCode(0x903);
inline constexpr uint32_t kWriteState = ControlCode(0x908);
inline constexpr uint32_t kReadState = ControlCode(0x909);
static_assert(kSetMode == RUZIRU_MINIPORT_SET_MODE);
static_assert(kReadValue == RUZIRU_MINIPORT_READ_VALUE);
static_assert(kWriteValue == RUZIRU_MINIPORT_WRITE_VALUE);
static_assert(kWriteState == RUZIRU_MINIPORT_WRITE_STATE);
static_assert(kReadState == RUZIRU_MINIPORT_READ_STATE);

// The status a request ends with (NT status values).
inline constexpr uint32_t kStatusSuccess = 0;
inline constexpr uint32_t kStatusInvalidHandle = 0xC0000008;
inline constexpr uint32_t kStatusInvalidParameter = 0xC000000D;
inline constexpr uint32_t kStatusNoMemory = 0xC0000017;
inline constexpr uint32_t kStatusBufferTooSmall = 0xC0000023;
inline constexpr uint32_t kStatusNotFound = 0xC0000034;
inline constexpr uint32_t kStatusNotSupported = 0xC00000BB;
inline constexpr uint32_t kStatusIoDevice = 0xC0000185;

// A mode set carries the library's 32-byte mode request as its input.
inline constexpr uint32_t kModeSetBytes = 32;
// The state travels as one 32-bit word, the state byte in its low byte.
inline constexpr uint32_t kStateWordBytes = 4;

// The board state byte's bits: the encoder's contrast bit (3) and output-port bits (4, 5) among
// them.
inline constexpr uint8_t kStateNoMonitor = RUZIRU_STATE_NO_MONITOR;
inline constexpr uint8_t kStateTv50Hz = RUZIRU_STATE_TV_50HZ;
inline constexpr uint8_t kStateTvAllowed = RUZIRU_STATE_TV_ALLOWED;
inline constexpr uint8_t kStateContrast = RUZIRU_STATE_CONTRAST;
inline constexpr uint8_t kStateOutputPorts = RUZIRU_STATE_OUTPUT_PORTS;
inline constexpr uint8_t kStateModeActive = RUZIRU_STATE_MODE_ACTIVE;

// The record of a settings request: the UTF-16 value name (NUL-terminated inside its 128
// bytes), then for a read the capacity of the value buffer, for a write the number of data bytes
// and the address of the data, which travels as the request's output buffer.
inline constexpr uint32_t kValueNameUnits = RUZIRU_VALUE_NAME_UNITS;
inline constexpr uint32_t kValueNameBytes = kValueNameUnits * 2;

using ValueRequest = ::ValueRequest;

inline constexpr uint32_t kValueRequestBytes = 136;
inline constexpr uint32_t kValueSizeOffset = 128;
inline constexpr uint32_t kValueAddressOffset = 132;
static_assert(sizeof(ValueRequest) == kValueRequestBytes);
static_assert(offsetof(ValueRequest, Name) == 0);
static_assert(offsetof(ValueRequest, Size) == kValueSizeOffset);
static_assert(offsetof(ValueRequest, DataAddress) == kValueAddressOffset);

}  // namespace miniport
