// Port numbers of the VGA register set, the register window and the interval timer.
#pragma once

#include <cstdint>

namespace ruziru::ports {

inline constexpr uint16_t kSequencerIndex = 0x3C4;
inline constexpr uint16_t kSequencerData = 0x3C5;
inline constexpr uint16_t kDacPixelMask = 0x3C6;
inline constexpr uint16_t kDacReadIndex = 0x3C7;
inline constexpr uint16_t kDacWriteIndex = 0x3C8;
inline constexpr uint16_t kDacData = 0x3C9;
inline constexpr uint16_t kInputStatus0 = 0x3C2;
inline constexpr uint16_t kInputStatus1 = 0x3DA;
inline constexpr uint16_t kCrtcIndex = 0x3D4;
inline constexpr uint16_t kCrtcData = 0x3D5;
inline constexpr uint16_t kWindowLow = 0x3D0;
inline constexpr uint16_t kWindowHigh = 0x3D2;
inline constexpr uint16_t kTimer2Counter = 0x42;
inline constexpr uint16_t kTimerCommand = 0x43;
inline constexpr uint16_t kSystemControl = 0x61;

}  // namespace ruziru::ports
