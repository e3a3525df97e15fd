#include "tv/encoder_registers.h"

#include "hw/crtc.h"
#include "tv/i2c_bus.h"

namespace ruziru {

namespace {
constexpr uint32_t kVerifyAttempts = 256;
constexpr uint32_t kNotAcknowledged = 1;  // the master's ninth bit after the last byte read
}  // namespace

uint32_t EncoderWrite(TimingContext* context, uint8_t reg, uint8_t value) {
    UnlockExtendedRegisters(context);
    I2cStart(context);
    I2cWriteByte(context, kEncoderWriteAddress);
    I2cWriteByte(context, reg);
    uint32_t acknowledged = I2cWriteByte(context, value);
    I2cStop(context);
    return acknowledged;
}

// The register byte is sent in a write transfer, then a repeated start turns the bus around
// for the one byte read; no stop comes between them.
uint8_t EncoderRead(TimingContext* context, uint8_t reg) {
    UnlockExtendedRegisters(context);
    I2cStart(context);
    I2cWriteByte(context, kEncoderWriteAddress);
    I2cWriteByte(context, reg);
    I2cStart(context);
    I2cWriteByte(context, kEncoderReadAddress);
    uint8_t value = I2cReadByte(context, kNotAcknowledged);
    I2cStop(context);
    return value;
}

uint32_t EncoderWriteVerify(TimingContext* context, uint8_t reg, uint8_t value, uint8_t mask) {
    for (uint32_t attempt = 0; attempt < kVerifyAttempts; ++attempt) {
        EncoderWrite(context, reg, value);
        if ((EncoderRead(context, reg) & mask) == (value & mask)) return 1;
    }
    return 0;
}

}  // namespace ruziru
