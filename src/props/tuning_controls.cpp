/*
 * Reads or changes three hardware settings that share one calling shape, so that the tuning tables
 * can hold them as Control functions. The two bus items differ only in their bit of one register,
 * and their state is read back from that register. The memory item instead remembers the last row
 * applied in CurrentFastRamIndex. Extended registers are unlocked before a window register is
 * touched.
 */
#include "props/tuning_controls.h"

#include "hw/crtc.h"
#include "hw/register_window.h"
#include "props/tuning_items.h"
#include "timing/pll.h"

namespace ruziru {

uint32_t CurrentFastRamIndex = 0;

namespace {
constexpr uint32_t kBusTuningRegister = 0x101000;
constexpr uint32_t kBusTuningChanged = 1u << 11;  // set by every change of a bus item
constexpr uint32_t kSidebandOffBit = 1u << 10;
constexpr uint32_t k2xModeOffBit = 1u << 9;
constexpr uint32_t kHzPerMHz = 1000000;
constexpr uint8_t kRowAttributeBit = 0x40;

// A bus item is on while its bit is clear.
uint32_t TuneBusItem(TimingContext* context, uint32_t offBit, uint32_t set, uint32_t* value) {
    if (value == nullptr) return 0;
    UnlockExtendedRegisters(context);
    // The whole register is read first so that a change to one bus item keeps the bit of the
    // other.
    uint32_t tuning = ReadWindow32(context, kBusTuningRegister);
    if (set == 1) {
        tuning |= kBusTuningChanged;
        // The bit means off, so the value is inverted: from a register of 0, switching sideband
        // off writes 0xC00 (bits 11 and 10), and switching it on again leaves 0x800.
        if (*value == 0)
            tuning |= offBit;
        else
            tuning &= ~offBit;
        WriteWindow32(context, kBusTuningRegister, tuning);
    } else {
        *value = (tuning & offBit) == 0 ? 1 : 0;
    }
    return 1;
}
}  // namespace

uint32_t TuneAgpSideband(TimingContext* context, uint32_t set, uint32_t* value) {
    return TuneBusItem(context, kSidebandOffBit, set, value);
}

uint32_t TuneAgp2xMode(TimingContext* context, uint32_t set, uint32_t* value) {
    return TuneBusItem(context, k2xModeOffBit, set, value);
}

// The memory register changes before the memory clock; nothing else is reprogrammed.
uint32_t TuneFastRam(TimingContext* context, uint32_t set, uint32_t* value) {
    if (value == nullptr) return 0;
    UnlockExtendedRegisters(context);
    if (set != 1) {
        *value = CurrentFastRamIndex;
        return CurrentFastRamIndex;
    }
    uint32_t index = *value;
    // The row is checked against the context's own count before the first write, so a refused
    // index changes no timing.
    if (context->MemoryTimingRows == nullptr || index >= context->MemoryTimingCount) return 0;
    const MemoryTimingEntry& row = context->MemoryTimingRows[index];
    // A zero register value or clock in a row means that setting is left as it is.
    if (row.RegisterValue != 0) WriteWindow32(context, kMemoryTimingRegister, row.RegisterValue);
    if (row.MemoryClockMHz != 0)
        ProgramPll(context, kMemoryClockSynthesiser, row.MemoryClockMHz * kHzPerMHz);
    // Bit 6 is cleared first so that a row without it turns it off; the OR alone could only turn
    // it on.
    context->AttributeMask =
        static_cast<uint8_t>((context->AttributeMask & ~kRowAttributeBit) | row.AttributeBits);
    CurrentFastRamIndex = index;
    return 1;
}

}  // namespace ruziru
