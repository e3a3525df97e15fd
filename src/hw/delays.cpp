#include "hw/delays.h"

#include "hw/ports.h"
#include "platform/platform.h"

namespace ruziru {

namespace {
constexpr uint8_t kChannel2SquareWave = 0xB6;  // channel 2, low then high byte, mode 3, binary
constexpr uint8_t kLatchChannel2 = 0x80;
constexpr uint16_t kLongReload = 0x0550;  // 1360 input clocks per square-wave period
constexpr int32_t kCountsPerShortUnit = 27;
// At the board's fastest bus, 10 ns an access, a working counter moves within 28 readings.
constexpr uint32_t kReadingsOfAStoppedTimer = 64;

// Gate channel 2 on and keep the speaker silent.
void RunTimer2() {
    uint8_t control = PortRead8(ports::kSystemControl);
    PortWrite8(ports::kSystemControl, static_cast<uint8_t>((control & ~0x02) | 0x01));
}

void LoadTimer2(uint16_t reload) {
    PortWrite8(ports::kTimerCommand, kChannel2SquareWave);
    PortWrite8(ports::kTimer2Counter, static_cast<uint8_t>(reload & 0xFF));
    PortWrite8(ports::kTimer2Counter, static_cast<uint8_t>(reload >> 8));
}

uint16_t ReadCounterBytes() {
    uint8_t low = PortRead8(ports::kTimer2Counter);
    uint8_t high = PortRead8(ports::kTimer2Counter);
    return static_cast<uint16_t>(high * 256 + low);
}

uint16_t LatchAndReadTimer2() {
    PortWrite8(ports::kTimerCommand, kLatchChannel2);
    return ReadCounterBytes();
}
}  // namespace

// A reading that is not below the previous one means the counter reloaded (or stood still);
// each reload ends half a period, two make a unit. So a channel that stands still or runs
// upward ends the wait after 2 x units readings, and no fault of the counter can hold it
// longer than 65,536 readings a reload.
// A count of 0 loads the timer and returns without polling it.
void LongDelay(uint32_t units) {
    RunTimer2();
    LoadTimer2(kLongReload);
    uint32_t remaining = 2 * units;
    uint16_t previous = 0xFFFF;
    while (remaining != 0) {
        uint16_t current = LatchAndReadTimer2();
        if (previous <= current) --remaining;
        previous = current;
    }
}

// The distance between readings is taken as a signed 16-bit step, so a reload in between
// still counts only the small distance the counter really moved.
// A channel that stands still or runs upward would keep the wait going for ever: a step that
// is not downward counts nothing, and after a run of them longer than a working counter shows
// at any bus time the delay ends as if it had elapsed.
void ShortDelay(uint32_t units) {
    RunTimer2();
    LoadTimer2(0xFFFF);
    uint16_t previous = ReadCounterBytes();
    int32_t remaining = static_cast<int32_t>(kCountsPerShortUnit * units);
    uint32_t readings_standing = 0;
    do {
        uint16_t current = LatchAndReadTimer2();
        int16_t elapsed = static_cast<int16_t>(static_cast<uint16_t>(previous - current));
        previous = current;
        if (elapsed > 0) {
            remaining -= elapsed;
            readings_standing = 0;
        } else if (++readings_standing == kReadingsOfAStoppedTimer) {
            return;
        }
    } while (remaining > 0);
}

}  // namespace ruziru
