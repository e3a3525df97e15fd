#include "timing/position_adjust.h"

#include "miniport/number_text.h"
#include "miniport/settings.h"
#include "miniport/value_names.h"

namespace ruziru {

namespace {

constexpr int32_t kCell = 8;
constexpr int32_t kVerticalReach = 15;

int32_t Signed(uint32_t field) {
    return static_cast<int32_t>(field);
}

int32_t Difference(int32_t a, int32_t b) {
    return Signed(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// The front porch may grow to the whole blanking less the sync and one cell of back porch.
// Record fields hold any 32-bit value; their differences wrap as the hardware counts them.
int32_t HorizontalRoom(uint32_t total, uint32_t sync, uint32_t active) {
    return Signed(total - sync - active) / kCell - 1;
}

// Lets the sync end on the last line of the frame.
int32_t VerticalRoom(const TimingRecord& timing) {
    return Signed(timing.VTotal - timing.VSyncWidth - timing.VActive + 1);
}

// The mode's own height: a double-scanned record holds every line twice.
uint32_t ModeLines(const TimingRecord& timing) {
    return (timing.Flags & RUZIRU_TIMING_DOUBLE_SCAN) != 0 ? timing.VActive / 2 : timing.VActive;
}

// Places the front porch `shift` units earlier, within 0..room; returns the shift that fitted.
int32_t MovePorch(int32_t porch, int32_t shift, int32_t room, int32_t& moved, bool& corrected) {
    int32_t position = Difference(porch, shift);
    if (position < 0) {
        shift = porch;
        position = 0;
        corrected = true;
    } else if (position > room) {
        shift = Difference(porch, room);
        position = room;
        corrected = true;
    }
    moved = position;
    return shift;
}

}  // namespace

uint32_t ApplyPositionAdjust(TimingContext* context, TimingRecord& timing, uint32_t refresh) {
    const uint32_t lines = ModeLines(timing);
    char text[kTextValueBytes];
    if (ReadModeText(context, kValueAdjust, text, timing.HActive, lines, kSharedDepthField,
                     refresh) == 1)
        return 1;
    const uint32_t value = static_cast<uint32_t>(ParseNumber(text, 16));
    int32_t h = static_cast<int16_t>(value >> 16);
    int32_t v = static_cast<int16_t>(value & 0xFFFF);
    bool corrected = false;

    if (h != 0) {
        const int32_t room = HorizontalRoom(timing.HTotal, timing.HSyncWidth, timing.HActive);
        int32_t cells = 0;
        h = MovePorch(Signed(timing.HFrontPorch) / kCell, h, room, cells, corrected);
        timing.HFrontPorch = static_cast<uint32_t>(cells) * kCell;
    }
    if (v != 0) {
        if (v > kVerticalReach) {
            v = kVerticalReach;
            corrected = true;
        } else if (v < -kVerticalReach) {
            v = -kVerticalReach;
            corrected = true;
        }
        int32_t porch = 0;
        v = MovePorch(Signed(timing.VFrontPorch), v, VerticalRoom(timing), porch, corrected);
        timing.VFrontPorch = static_cast<uint32_t>(porch);
    }
    if (!corrected) return 1;

    const uint32_t setting = static_cast<uint32_t>(h) << 16 | (static_cast<uint32_t>(v) & 0xFFFF);
    char number[kNumberTextBytes];
    FormatNumber(number, setting, 16);
    // The result promises a setting that was written back; a refused write is not that.
    return WriteModeText(context, kValueAdjust, number, timing.HActive, lines, kSharedDepthField,
                         refresh) == 0
               ? 0
               : 1;
}

uint32_t HorizontalAdjustRange(const TimingRecord& timing, int32_t& minimum, int32_t& maximum) {
    // The fields are taken as signed 16-bit values.
    const auto low16 = [](uint32_t field) {
        return static_cast<uint32_t>(int32_t{static_cast<int16_t>(field)});
    };
    maximum = Signed(low16(timing.HFrontPorch)) / kCell;
    minimum = maximum -
              HorizontalRoom(low16(timing.HTotal), low16(timing.HSyncWidth), low16(timing.HActive));
    return 1;
}

}  // namespace ruziru
