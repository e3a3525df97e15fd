// The horizontal-frequency test a monitor row meets under a HorizontalLimit.
#include "modes/matching.h"
#include "modes/mode_table.h"
#include "modes/timing_records.h"

namespace ruziru {

uint32_t HorizontalFrequencyKhz(uint32_t rowIndex) {
    if (rowIndex >= kModeRows) return 0;
    const ModeEntry& row = ModeTable[rowIndex];
    if (const TimingRecord* timing = FixedTiming(row))
        return timing->HTotal == 0 ? 0 : timing->PixelClock / timing->HTotal / 1000;
    // GTF and read-back rows: the visible lines plus a twelfth for the vertical blanking.
    return row.Refresh * (row.Height + row.Height / 12) / 1000;
}

uint32_t ExceedsHorizontalLimit(const TimingContext* context, uint32_t rowIndex) {
    const uint32_t limit = context->HorizontalLimit;
    if (limit == 0 || rowIndex >= kModeRows) return 0;
    if ((ModeTable[rowIndex].Group & kGroupMonitor) == 0) return 0;
    return HorizontalFrequencyKhz(rowIndex) > limit ? 1 : 0;
}

}  // namespace ruziru
