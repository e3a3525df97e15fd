#include "entry/probes.h"

#include "hw/crtc.h"
#include "hw/palette.h"
#include "hw/ports.h"
#include "hw/register_window.h"
#include "miniport/miniport_requests.h"
#include "platform/platform.h"
#include "tv/tv_detect.h"

namespace ruziru {

namespace {
constexpr uint32_t kMemoryTypeRegister = 0x100000;
constexpr uint32_t kMemoryTypeBits = 0x18;
constexpr uint32_t kMemoryTimingFaulty = 0xC1015173;
constexpr uint32_t kMemoryTimingFixed = 0xC1015273;
constexpr uint32_t kLargeMemory = 0x400000;  // the fix is for boards above 4 MiB
constexpr uint32_t kDisplayControlRegister = 0x680600;
constexpr uint32_t kMonitorAbsentBit = 1u << 17;

constexpr uint8_t kComparatorBit = 0x10;  // input status 0
constexpr uint8_t kBlankingBit = 0x01;    // input status 1
constexpr uint8_t kFirstSenseLevel = 16;
constexpr uint8_t kSenseLevelLimit = 37;    // the loop ends when the level reaches it
constexpr uint8_t kMonitorSenseLevel = 24;  // final levels from here on mean a monitor
constexpr uint8_t kBoardStateNoMonitor = 0x01;
constexpr uint8_t kKeepAllButNoMonitor = 0xFE;

// False when the display stayed blanked through the whole bound.
bool WaitForActiveDisplay() {
    for (uint32_t reads = 0; reads < kActiveDisplayWaitReads; ++reads)
        if ((PortRead8(ports::kInputStatus1) & kBlankingBit) == 0) return true;
    return false;
}

void FixMemoryTiming(TimingContext* context) {
    if (context->AdapterInfo.MemorySize <= kLargeMemory) return;
    if (ReadWindow32(context, kMemoryTimingRegister) != kMemoryTimingFaulty) return;
    WriteWindow32(context, kMemoryTimingRegister, kMemoryTimingFixed);
}
}  // namespace

uint32_t ProbeMemoryType(TimingContext* context) {
    UnlockExtendedRegisters(context);
    uint32_t type = ReadWindow32(context, kMemoryTypeRegister);
    return (type & kMemoryTypeBits) == kMemoryTypeBits ? 0 : 1;
}

void ProbeAdapter(TimingContext* context) {
    UnlockExtendedRegisters(context);
    DetectTvEncoder(context);
    if (context->DisplayFlags & RUZIRU_DISPLAY_TV_ENCODER) LoadStoredTvSettings(context);
    if (SenseMonitor(context) == 1) context->DisplayFlags |= RUZIRU_DISPLAY_MONITOR;
    bool monitor = (context->DisplayFlags & RUZIRU_DISPLAY_MONITOR) != 0;
    SetMonitorAbsent(context, monitor ? 0 : 1);
    UpdateBoardState(context, kKeepAllButNoMonitor, monitor ? 0 : kBoardStateNoMonitor);
    FixMemoryTiming(context);
}

// Raises the green level of the whole palette until the comparator clears: a monitor's load
// keeps it set through level 22. A display that never leaves blanking gives the comparator
// nothing to see: sensing stops there and reports a monitor, so that a failed sense does not
// take the monitor modes away.
uint32_t SenseMonitor(TimingContext* context) {
    UnlockExtendedRegisters(context);
    uint32_t control = ReadWindow32(context, kDisplayControlRegister);
    WriteWindow32(context, kDisplayControlRegister, control & ~kMonitorAbsentBit);

    PaletteBuffer saved;
    SavePalette(saved);
    uint8_t level = kFirstSenseLevel;
    bool sensed = true;
    for (;;) {
        FillPaletteGreen(level);
        ++level;
        if (!WaitForActiveDisplay()) {
            sensed = false;
            break;
        }
        if (level == kSenseLevelLimit) break;
        if ((PortRead8(ports::kInputStatus0) & kComparatorBit) == 0) break;
    }
    RestorePalette(saved);
    if (!sensed) return 1;
    return level >= kMonitorSenseLevel ? 1 : 0;
}

void SetMonitorAbsent(TimingContext* context, uint32_t absent) {
    uint32_t control = ReadWindow32(context, kDisplayControlRegister);
    if (absent != 0)
        control |= kMonitorAbsentBit;
    else
        control &= ~kMonitorAbsentBit;
    WriteWindow32(context, kDisplayControlRegister, control);
}

}  // namespace ruziru
