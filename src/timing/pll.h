// The clock synthesisers: output = 14,318,180 Hz x N / (M x 2^P).
#pragma once

#include <cstdint>

#include "ruziru/ruziru.h"

namespace ruziru {

inline constexpr uint32_t kMemoryClockSynthesiser = 1;
inline constexpr uint32_t kPixelClockSynthesiser = 2;

// 0 when in range (frequency replaced by the one achieved, M, N, P written); 1 otherwise.
uint32_t SearchPllCoefficients(uint32_t& frequency, uint32_t& m, uint32_t& n, uint32_t& p);
uint32_t AchievableClock(TimingContext* context, uint32_t frequency);
// 0 when the synthesiser PllRegisterTable[index] was programmed, 1 when out of range.
uint32_t ProgramPll(TimingContext* context, uint32_t index, uint32_t frequency);

}  // namespace ruziru
