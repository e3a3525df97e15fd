// The TV encoder's registers on the two-wire bus: one register per transfer, addressed by one
// byte, at device address 0xEA for writes and 0xEB for reads.
#pragma once

#include <cstdint>

#include "ruziru/ruziru.h"

namespace ruziru {

inline constexpr uint8_t kEncoderWriteAddress = 0xEA;
inline constexpr uint8_t kEncoderReadAddress = 0xEB;

// The registers the library uses.
inline constexpr uint8_t kEncoderFormat = 0;     // TV format code; change-and-back re-centres
inline constexpr uint8_t kEncoderFlicker = 1;    // flicker filter level 0 to 3
inline constexpr uint8_t kEncoderRegister2 = 2;  // always 0
inline constexpr uint8_t kEncoderPulse = 3;      // pulsed after a full load
inline constexpr uint8_t kEncoderBrightness = 4;
inline constexpr uint8_t kEncoderPosition = 5;   // active-low step lines in bits 0 to 3
inline constexpr uint8_t kEncoderIdentity = 7;   // reads 0 on the expected encoder
inline constexpr uint8_t kEncoderOutput = 8;     // bits 0-1 output port, bit 7 contrast
inline constexpr uint8_t kEncoderSense = 9;      // bit 0 starts a sense, bits 1-3 report
inline constexpr uint8_t kEncoderRevision = 11;  // low four bits read 7 on the expected one

// Comparison masks of the verified writes.
// Register 8 (and TvSettings.OutputControl): bit 7 switches the contrast.
inline constexpr unsigned kContrastShift = 7;
inline constexpr uint8_t kContrastBit = 1u << kContrastShift;

inline constexpr uint8_t kFormatMask = 0x07;
inline constexpr uint8_t kFlickerMask = 0x03;
inline constexpr uint8_t kRegister2Mask = 0x07;
inline constexpr uint8_t kBrightnessMask = 0x7F;
inline constexpr uint8_t kOutputMask = 0xFF;
inline constexpr uint8_t kSenseMask = 0x01;

// 1 when the value byte was acknowledged; the address and register bytes are not checked.
uint32_t EncoderWrite(TimingContext* context, uint8_t reg, uint8_t value);
// The register's value; a device that does not answer reads as the idle data line.
uint8_t EncoderRead(TimingContext* context, uint8_t reg);
// Writes the whole byte and reads it back until (read AND mask) equals (value AND mask):
// 1 on a match, 0 after 256 attempts without one.
uint32_t EncoderWriteVerify(TimingContext* context, uint8_t reg, uint8_t value, uint8_t mask);

}  // namespace ruziru
