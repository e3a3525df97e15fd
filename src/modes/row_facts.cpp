// What a row tells the mode programming and the properties: its output flags at a depth and
// the capability mask of its resolution.
#include "modes/matching.h"
#include "modes/mode_table.h"

namespace ruziru {

namespace {
constexpr uint32_t kOutputAttributeBit = 0x01;
constexpr uint32_t kOutputTvRow = 0x02;
constexpr uint32_t kResolutionMonitor = 3;
constexpr uint32_t kResolutionTv = 4;
}  // namespace

uint32_t ModeOutputFlags(const TimingContext*, uint32_t row, uint32_t depth) {
    if (row >= kModeRows) return 0;
    const ModeEntry& entry = ModeTable[row];
    uint32_t flags = 0;
    if (IsTvRow(entry)) flags |= kOutputTvRow;
    if (AttributeByte(entry, depth) & kAttributeOutputFlag) flags |= kOutputAttributeBit;
    return flags;
}

uint32_t ResolutionMask(uint32_t width, uint32_t height) {
    uint32_t row = 0;
    while (row < kModeRows && !(ModeTable[row].Width == width && ModeTable[row].Height == height))
        ++row;
    uint32_t mask = kResolutionMonitor;
    for (; row < kModeRows && ModeTable[row].Width == width && ModeTable[row].Height == height;
         ++row)
        if (IsTvRow(ModeTable[row])) mask |= kResolutionTv;
    return mask;
}

}  // namespace ruziru
