// The VESA Generalized Timing Formula with its default parameters (C' 30 %, M' 300 %/kHz,
// 550 us of vertical sync and back porch, 3 sync lines, 8 % horizontal sync), in integer
// nanoseconds, hertz and hundredths of a percent, settled on a clock the synthesiser makes.
#pragma once

#include <cstdint>

#include "ruziru/ruziru.h"

namespace ruziru {

// 0 when the record was filled; 1 when the width is not a non-zero multiple of 8 or the
// refresh and height leave no line period, or a product of the formula wraps to a zero
// divisor (the record is then left untouched).
uint32_t GenerateGtfTiming(TimingContext* context, TimingRecord& timing, uint32_t width,
                           uint32_t height, uint32_t lineRateLimit, uint32_t refresh,
                           uint32_t doubleScan);

// The first line period estimate in ns: the field time less 550 us over the lines plus one.
uint32_t EstimateLinePeriod(uint32_t refresh, uint32_t lines);
uint32_t IntegerSqrt(uint32_t x);
// C' - M' x period, in hundredths of a percent.
uint32_t BlankingDuty(uint32_t period);
void GtfVertical(TimingRecord& timing, uint32_t period, uint32_t lines, uint32_t refresh);
void GtfHorizontal(TimingRecord& timing, uint32_t duty, uint32_t width);
// The ideal line period in ns for a pixel clock in Hz.
uint32_t LinePeriodFromClock(uint32_t frequency, uint32_t width);

}  // namespace ruziru
