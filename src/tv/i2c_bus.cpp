#include "tv/i2c_bus.h"

#include "hw/crtc.h"
#include "hw/crtc_indices.h"
#include "hw/delays.h"

namespace ruziru {

namespace {
constexpr uint8_t kBusLines = crtc::kBusLines;
constexpr uint8_t kBusSense = crtc::kBusSense;
constexpr uint8_t kSdaOut = 0x10;
constexpr uint8_t kSclOut = 0x20;
constexpr uint8_t kSdaIn = 0x08;
// Each write of the line register sets bit 0 and clears bit 1 together with the line bit;
// the other line bit and bits 2, 3, 6 and 7 keep what was read.
constexpr uint8_t kAlwaysSet = 0x01;
constexpr uint8_t kAlwaysClear = 0x02;

void DriveLine(TimingContext* context, uint8_t line, uint32_t bit) {
    uint8_t old = ReadCrtc(context, kBusLines);
    uint8_t kept = static_cast<uint8_t>(old & ~(line | kAlwaysClear));
    uint8_t level = (bit & 1) != 0 ? line : 0;
    WriteCrtc(context, kBusLines, static_cast<uint8_t>(kept | level | kAlwaysSet));
}

// One delay unit "d" of the bus timing: a clock period is two of them.
void BusDelay() {
    ShortDelay(1);
}
}  // namespace

void SetSda(TimingContext* context, uint32_t bit) {
    DriveLine(context, kSdaOut, bit);
}

void SetScl(TimingContext* context, uint32_t bit) {
    DriveLine(context, kSclOut, bit);
}

uint32_t GetSda(TimingContext* context) {
    return (ReadCrtc(context, kBusSense) & kSdaIn) != 0 ? 1 : 0;
}

// The data line falls while the clock is high; the bus is left with both lines low.
void I2cStart(TimingContext* context) {
    SetSda(context, 1);
    BusDelay();
    SetScl(context, 1);
    BusDelay();
    SetSda(context, 0);
    BusDelay();
    SetScl(context, 0);
    BusDelay();
}

// The data line rises while the clock is high; the bus is left idle with both lines high.
void I2cStop(TimingContext* context) {
    SetScl(context, 0);
    BusDelay();
    SetSda(context, 0);
    BusDelay();
    SetScl(context, 1);
    BusDelay();
    SetSda(context, 1);
    BusDelay();
}

// The data line is set while the clock is low and held through the high half of the clock;
// the register accesses between them are the only set-up time.
void I2cWriteBit(TimingContext* context, uint32_t bit) {
    SetScl(context, 0);
    SetSda(context, bit);
    SetScl(context, 1);
    BusDelay();
    SetScl(context, 0);
    BusDelay();
}

uint32_t I2cReadBit(TimingContext* context) {
    SetSda(context, 1);
    SetScl(context, 1);
    BusDelay();
    uint32_t sample = GetSda(context);
    SetScl(context, 0);
    BusDelay();
    return sample;
}

uint32_t I2cWriteByte(TimingContext* context, uint8_t byte) {
    for (int bit = 7; bit >= 0; --bit)
        I2cWriteBit(context, (uint32_t{byte} >> bit) & 1u);
    return I2cReadBit(context) == 0 ? 1 : 0;
}

uint8_t I2cReadByte(TimingContext* context, uint32_t nack) {
    uint8_t value = 0;
    for (int bit = 7; bit >= 0; --bit)
        value = static_cast<uint8_t>(value | (I2cReadBit(context) << bit));
    I2cWriteBit(context, nack);
    return value;
}

}  // namespace ruziru
