// The two-wire bus to the TV encoder, driven bit by bit through two extended CRTC registers:
// CRTC 0x3F carries the controller's clock (bit 5) and data (bit 4) outputs, CRTC 0x3E bit 3
// the data line as the bus carries it. Every step is timed in ShortDelay units.
#pragma once

#include <cstdint>

#include "ruziru/ruziru.h"

namespace ruziru {

// Line level: only bit 0 of the argument counts; 1 releases the line, 0 pulls it low.
void SetSda(TimingContext* context, uint32_t bit);
void SetScl(TimingContext* context, uint32_t bit);
uint32_t GetSda(TimingContext* context);

// Bus level. I2cStart also serves as the repeated start.
void I2cStart(TimingContext* context);
void I2cStop(TimingContext* context);
void I2cWriteBit(TimingContext* context, uint32_t bit);
uint32_t I2cReadBit(TimingContext* context);
// 1 when the device acknowledged (the ninth bit read 0), 0 when not.
uint32_t I2cWriteByte(TimingContext* context, uint8_t byte);
// Eight bits, most significant first, then nack as the ninth bit (1 ends a read).
uint8_t I2cReadByte(TimingContext* context, uint32_t nack);

}  // namespace ruziru
