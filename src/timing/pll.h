// The clock synthesisers: output = 14,318,180 Hz x N / (M x 2^P).
#pragma once

#include <array>
#include <cstdint>

#include "ruziru/ruziru.h"

namespace ruziru {

inline constexpr uint32_t kMemoryClockSynthesiser = 1;
inline constexpr uint32_t kPixelClockSynthesiser = 2;

inline constexpr uint32_t kPllMinimumHz = 4000000;
inline constexpr uint32_t kPllMaximumHz = 206000000;

// The synthesiser registers in the register window, by index; the 0 entry ends the table.
// clang-format off
inline constexpr std::array<uint32_t, 4> PllRegisterTable = {
    0x680500,
    0x680504,  // memory clock
    0x680508,  // pixel clock
    0,
};
// clang-format on

// The register word: bits 0-7 M, bits 8-15 N, bits 16-18 P.
constexpr uint32_t PllWord(uint32_t m, uint32_t n, uint32_t p) {
    return (p & 7) << 16 | (n & 0xFF) << 8 | (m & 0xFF);
}

// 0 when in range (frequency replaced by the one achieved, M, N, P written); 1 otherwise.
uint32_t SearchPllCoefficients(uint32_t& frequency, uint32_t& m, uint32_t& n, uint32_t& p);
uint32_t AchievableClock(TimingContext* context, uint32_t frequency);
// 0 when the synthesiser PllRegisterTable[index] was programmed, 1 when out of range.
uint32_t ProgramPll(TimingContext* context, uint32_t index, uint32_t frequency);

}  // namespace ruziru
