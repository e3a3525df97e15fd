/*
 * Describes the same three tuning items in two tables that differ in one figure, the highest
 * memory timing row: 4 in the first and 5 in the second. Each entry joins an id and its range to
 * the function that reads or applies the setting, and the entry with Id 0 marks the end.
 */
#include "props/tuning_items.h"

#include "miniport/value_names.h"
#include "props/tuning_controls.h"

namespace ruziru {

namespace {
constexpr uint32_t kMemoryTimingItem = 0x201;
constexpr uint32_t kAgpSidebandItem = 0x202;
constexpr uint32_t kAgp2xModeItem = 0x203;
// Cannot be confused with 0 (off) or 1 (on), whereas the memory timing item's default of 0 is
// itself a row number.
constexpr uint32_t kNoStoredChoice = 0xFFFFFFFF;  // outside the range of the bus items
}  // namespace

// clang-format off
constexpr TuningItem FirstTuningTable[4] = {
    {kMemoryTimingItem, 0, 4, 0,               TuneFastRam,     kValueFastRam,     1},
    {kAgpSidebandItem,  0, 1, kNoStoredChoice, TuneAgpSideband, kValueAgpSideband, 0},
    {kAgp2xModeItem,    0, 1, kNoStoredChoice, TuneAgp2xMode,   kValueAgp2xMode,   0},
    {0,                 0, 0, 0,               nullptr,         nullptr,           0},
};

constexpr TuningItem SecondTuningTable[4] = {
    {kMemoryTimingItem, 0, 5, 0,               TuneFastRam,     kValueFastRam,     1},
    {kAgpSidebandItem,  0, 1, kNoStoredChoice, TuneAgpSideband, kValueAgpSideband, 0},
    {kAgp2xModeItem,    0, 1, kNoStoredChoice, TuneAgp2xMode,   kValueAgp2xMode,   0},
    {0,                 0, 0, 0,               nullptr,         nullptr,           0},
};
// clang-format on

}  // namespace ruziru
