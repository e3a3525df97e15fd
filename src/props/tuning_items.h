// The hardware tuning items of property 20: the two TuningItem tables Initialise chooses from
// and the memory timing rows the library carries.
#pragma once

#include <cstdint>

#include "ruziru/ruziru.h"

// Global scope: the context names these records by their tags.
struct TuningItem {
    uint32_t Id;  // 0 ends the table
    uint32_t Minimum;
    uint32_t Maximum;
    uint32_t Default;
    uint32_t (*Control)(TimingContext* context, uint32_t set, uint32_t* value);
    const char* ValueName;
    uint32_t ItemFlag;
};

struct MemoryTimingEntry {
    uint32_t RegisterValue;
    uint32_t MemoryClockMHz;
    uint8_t AttributeBits;
};

namespace ruziru {

extern const TuningItem FirstTuningTable[4];
extern const TuningItem SecondTuningTable[4];

}  // namespace ruziru
