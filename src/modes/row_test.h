// The row test: whether a ModeTable row can be shown at a depth on this adapter, by its timing
// group, its attribute byte, its line length and the memory the adapter has. Inline, since
// enumeration runs it on every row at every depth.
#pragma once

#include <cstdint>

#include "modes/mode_table.h"
#include "ruziru/ruziru.h"

namespace ruziru {

namespace row_test {

inline constexpr uint32_t kEightMiB = 0x800000;

inline bool InTimingGroup(const TimingContext* context, const ModeEntry& row) {
    return (row.Group & context->TimingGroupMask) != 0;
}

inline bool HasRequiredAttributes(const TimingContext* context, const ModeEntry& row,
                                  uint32_t depth) {
    const uint8_t mask = context->AttributeMask;
    return (AttributeByte(row, depth) & mask) == mask;
}

// The line-start logic fetches whole 16-byte units.
inline bool LineLengthAligned(const ModeEntry& row, uint32_t depth) {
    return ((depth + 7) / 8) * row.Width % 16 == 0;
}

// 8 MiB boards have the faster memory and can scan out more; every other size is limited to
// the smaller modes.
inline bool MemoryAllows(const TimingContext* context, const ModeEntry& row, uint32_t depth) {
    const uint32_t width = row.Width;
    if (context->AdapterInfo.MemorySize == kEightMiB) {
        if (depth == 8 && width == 1800) return false;
        if (depth == 32) {
            if (width == 1280 && row.Refresh > 75) return false;
            if (width == 1600 && row.Refresh > 60) return false;
            if (width == 1800 || width == 1920) return false;
        }
        return true;
    }
    if (width > 1600) return false;
    return !(depth == 32 && width > 1152);
}

}  // namespace row_test

// 1 when the row may be used at that depth on this adapter, else 0.
inline uint32_t ValidateEntry(const TimingContext* context, uint32_t rowIndex, uint32_t depth) {
    // A depth without an attribute byte (0, or above 46) is no depth this adapter shows.
    if (rowIndex >= kModeRows || !HasAttributeByte(depth)) return 0;
    const ModeEntry& row = ModeTable[rowIndex];
    using namespace row_test;
    if (!InTimingGroup(context, row)) return 0;
    if (!HasRequiredAttributes(context, row, depth)) return 0;
    if (!LineLengthAligned(row, depth)) return 0;
    if (!MemoryAllows(context, row, depth)) return 0;
    return 1;
}

}  // namespace ruziru
