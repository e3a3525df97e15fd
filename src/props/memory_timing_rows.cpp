/*
 * Defines the three row tables that the header declares; the header's extern declarations give
 * these constexpr arrays external linkage, so this include must stay.
 */
#include "props/memory_timing_rows.h"

namespace ruziru {

// clang-format off
constexpr MemoryTimingEntry MemoryTimingGroup1[kMemoryTimingGroup1Rows] = {
    {0x31012132, 110, 0},
    {0x31012132, 115, 0},
    {0x21000132, 110, 0},
    {0x21000132, 115, 0},
    {0x21000132, 120, 0},
};

// A row count below the initialisers fails to compile, while a larger one leaves zeroed rows at
// the end.
constexpr MemoryTimingEntry MemoryTimingGroup2[kMemoryTimingGroup2Rows] = {
    {0xA0013142, 110, 0x40},
    {0xA0013142, 120, 0},
    {0x31012132, 110, 0},
    {0x31012132, 120, 0},
    {0x21000132, 110, 0},
    {0x21000132, 120, 0},
};

constexpr MemoryTimingEntry MemoryTimingGroup3[kMemoryTimingGroup3Rows] = {
    {0xB1006283, 110, 0x40},
    {0xB1006283, 115, 0},
    {0xB1006283, 120, 0},
    {0x31012132, 110, 0},
    {0x21000132, 110, 0},
};
// clang-format on

}  // namespace ruziru
