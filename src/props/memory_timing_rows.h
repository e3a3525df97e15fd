// The three groups of memory timing rows the library carries for the "FastRam" tuning item.
// Nothing attaches them to a context: MemoryTimingRows stays null unless a caller sets it.
#pragma once

#include <cstdint>

#include "props/tuning_items.h"

namespace ruziru {

inline constexpr uint32_t kMemoryTimingGroup1Rows = 5;
inline constexpr uint32_t kMemoryTimingGroup2Rows = 6;
inline constexpr uint32_t kMemoryTimingGroup3Rows = 5;

extern const MemoryTimingEntry MemoryTimingGroup1[kMemoryTimingGroup1Rows];
extern const MemoryTimingEntry MemoryTimingGroup2[kMemoryTimingGroup2Rows];
extern const MemoryTimingEntry MemoryTimingGroup3[kMemoryTimingGroup3Rows];

}  // namespace ruziru
