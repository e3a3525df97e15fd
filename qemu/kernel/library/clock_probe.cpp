#include "clock_probe.h"

#include <cstdint>

#include "platform/platform.h"

namespace ruziru_qemu {

namespace {

constexpr uint16_t kTimerCounter = 0x42, kTimerCommand = 0x43, kSystemControl = 0x61;
constexpr uint16_t kInputStatus1 = 0x3DA;
constexpr uint8_t kChannel2SquareWave = 0xB6, kLatchChannel2 = 0x80;
// 1360 input clocks a period, and 257: an odd reload, whose high half ends on a count of 0.
constexpr uint16_t kReloads[] = {0x0550, 0x0101};
constexpr int kPollsPerReload = 200;
// At some 40 instructions a logged access, 10 microseconds on Bochs: past a 14.3 ms frame.
constexpr int kStatusReads = 2000;

}  // namespace

void RunClockProbe() {
    for (uint16_t reload : kReloads) {
        const uint8_t control = PortRead8(kSystemControl);
        PortWrite8(kSystemControl, static_cast<uint8_t>((control & ~0x02) | 0x01));
        PortWrite8(kTimerCommand, kChannel2SquareWave);
        PortWrite8(kTimerCounter, static_cast<uint8_t>(reload & 0xFF));
        PortWrite8(kTimerCounter, static_cast<uint8_t>(reload >> 8));
        for (int i = 0; i < kPollsPerReload; ++i) {
            PortWrite8(kTimerCommand, kLatchChannel2);
            PortRead8(kTimerCounter);
            PortRead8(kTimerCounter);
            PortRead8(kSystemControl);
        }
    }
    for (int i = 0; i < kStatusReads; ++i)
        PortRead8(kInputStatus1);
}

}  // namespace ruziru_qemu
