#include "timing/gtf.h"

#include <array>

#include "base/distance.h"
#include "timing/pll.h"

namespace ruziru {

namespace {

constexpr uint32_t kDefaultLimitKhz = 255;
constexpr uint32_t kLowestRateKhz = 30;
constexpr uint32_t kLowestRatePeriod = 33333;  // ns, a 30 kHz line
constexpr uint32_t kSyncAndBackPorchNs = 550000;
constexpr uint32_t kVerticalSyncLines = 3;
constexpr uint32_t kMinimumFrontPorchLines = 1;
constexpr uint32_t kFullDuty = 10000;  // 100 %, in hundredths of a percent
constexpr uint32_t kClockMissHz = 1000000;

// The line rate in whole kHz, 1,000,000 / period, compared without the division (which would
// lengthen the formula's chain of dependent divisions): floor(1e6 / p) > limit exactly when
// p x (limit + 1) <= 1e6, and floor(1e6 / p) < 30 exactly when 30 x p > 1e6.
bool LineRateAbove(uint32_t period, uint32_t limitKhz) {
    return uint64_t{period} * (uint64_t{limitKhz} + 1) <= 1000000;
}

// The field time less the sync and back porch, in ns, that the first estimate shares out.
constexpr uint32_t kTabledRefreshes = 256;
constexpr std::array<uint32_t, kTabledRefreshes> kMicrosecondsPerField = [] {
    std::array<uint32_t, kTabledRefreshes> table{};
    for (uint32_t refresh = 1; refresh < kTabledRefreshes; ++refresh)
        table[refresh] = 1000000 / refresh;
    return table;
}();

uint32_t FieldAfterSyncAndBackPorch(uint32_t refresh) {
    const uint32_t fieldUs =
        refresh < kTabledRefreshes ? kMicrosecondsPerField[refresh] : 1000000 / refresh;
    return fieldUs * 1000 - kSyncAndBackPorchNs;
}

// floor(field / divisor) is a line rate under 30 kHz, a period of 33,334 ns or more, exactly
// when field >= 33,334 x divisor: such an estimate is replaced by the 30 kHz line without
// being divided out.
bool EstimateBelowLowestRate(uint32_t field, uint32_t divisor) {
    return uint64_t{field} >= uint64_t{kLowestRatePeriod + 1} * divisor;
}

uint32_t PeriodForRate(uint32_t rateKhz) {
    return (rateKhz / 2 + 1000000) / rateKhz;
}

// The pixel clock, in whole kHz, that fits HTotal pixels into one line period.
uint32_t ClockForPeriod(uint32_t hTotal, uint32_t period) {
    return (hTotal * 1000000 + period / 2) / period * 1000;
}

// The formula's one 64-bit step. Kept out of line so that the compiler, knowing both operands
// small, does not turn it into a signed division and import that helper too on 32-bit x86.
[[gnu::noipa]] uint64_t WideQuotient(uint64_t dividend, uint64_t divisor) {
    return dividend / divisor;
}

// GtfVertical divides by period x 10 and by refresh x period. Far above any table rate the
// products wrap, and one that wraps to 0 would divide by zero.
bool VerticalDivisorsNonZero(uint32_t period, uint32_t refresh) {
    return period * 10 != 0 && refresh * period != 0;
}

void FillForPeriod(TimingRecord& timing, uint32_t period, uint32_t lines, uint32_t refresh,
                   uint32_t width) {
    GtfVertical(timing, period, lines, refresh);
    GtfHorizontal(timing, BlankingDuty(period), width);
}

}  // namespace

uint32_t EstimateLinePeriod(uint32_t refresh, uint32_t lines) {
    return FieldAfterSyncAndBackPorch(refresh) / (lines + kMinimumFrontPorchLines);
}

uint32_t IntegerSqrt(uint32_t x) {
    uint32_t root = 0;
    uint32_t remainder = 0;
    for (int i = 0; i < 16; ++i) {
        remainder = remainder * 4 + (x >> 30);
        x *= 4;
        root *= 2;
        const uint32_t trial = root * 2 + 1;
        if (trial <= remainder) {
            remainder -= trial;
            root += 1;
        }
    }
    return root;
}

uint32_t BlankingDuty(uint32_t period) {
    return 3000 - (period * 300 + 5000) / 10000;
}

void GtfVertical(TimingRecord& timing, uint32_t period, uint32_t lines, uint32_t refresh) {
    // 550,000.5 / period sync-plus-back-porch lines, less the sync itself.
    const uint32_t back = 5500005 / (period * 10) - kVerticalSyncLines;
    timing.VActive = lines;
    timing.VFrontPorch = kMinimumFrontPorchLines;
    timing.VSyncWidth = kVerticalSyncLines;
    timing.VTotal = lines + kVerticalSyncLines + kMinimumFrontPorchLines + back;
    // The lines the refresh needs, 1e9 / (refresh x period), exceed the total exactly when
    // (total + 1) x (refresh x period) <= 1e9: the division is made only then.
    const uint32_t framePeriod = refresh * period;
    if ((uint64_t{timing.VTotal} + 1) * framePeriod <= 1000000000) {
        const uint32_t needed = 1000000000 / framePeriod;
        // Half of the added lines lengthen the front porch, the rest the back porch.
        timing.VFrontPorch += ((needed - timing.VTotal) & 0xFFFF) / 2;
        timing.VTotal = needed & 0xFFFF;
    }
}

void GtfHorizontal(TimingRecord& timing, uint32_t duty, uint32_t width) {
    // Whole 8-pixel cells, the fraction dropped.
    const uint32_t blank = (width * duty + 4) / ((kFullDuty - duty) * 8) * 8;
    timing.HActive = (width + 4) & ~7u;
    timing.HTotal = timing.HActive + (blank & 0xFFFF);
    timing.HSyncWidth = (timing.HTotal * 8 + 400) / 800 * 8;
    // The sync sits in the middle of the blanking.
    timing.HFrontPorch = ((blank - timing.HSyncWidth) & ~15u) / 2;
    if (timing.HFrontPorch == 0) timing.HFrontPorch = 8;
}

uint32_t LinePeriodFromClock(uint32_t frequency, uint32_t width) {
    const uint32_t k = frequency / 1000;
    const uint32_t share = static_cast<uint32_t>(WideQuotient(uint64_t{1200000000} * width, k));
    const uint32_t s = IntegerSqrt(49000000 + share);
    return (s - 7000) * 10000 / 600;
}

uint32_t GenerateGtfTiming(TimingContext* context, TimingRecord& timing, uint32_t width,
                           uint32_t height, uint32_t lineRateLimit, uint32_t refresh,
                           uint32_t doubleScan) {
    uint32_t limit = lineRateLimit == 0 ? kDefaultLimitKhz : lineRateLimit;
    if (limit < kLowestRateKhz) limit = kLowestRateKhz;
    if (width % 8 != 0) return 1;
    const uint32_t lines = (doubleScan & RUZIRU_TIMING_DOUBLE_SCAN) != 0 ? height * 2 : height;
    // Outside the mode table a zero width, a zero refresh or a refresh whose field is no
    // longer than the 550 us of sync and back porch would divide by zero further on.
    if (width == 0 || refresh == 0 || lines + kMinimumFrontPorchLines == 0) return 1;
    const uint32_t field = FieldAfterSyncAndBackPorch(refresh);
    const uint32_t divisor = lines + kMinimumFrontPorchLines;
    TimingRecord built = {};
    built.Flags = doubleScan;
    if (EstimateBelowLowestRate(field, divisor)) {
        // The 30 kHz floor, which the low modes meet; with the period a constant the compiler
        // folds the back porch's division too. (Every limit is at least 30 kHz, so no line
        // rate limit applies.)
        if (!VerticalDivisorsNonZero(kLowestRatePeriod, refresh)) return 1;
        GtfVertical(built, kLowestRatePeriod, lines, refresh);
    } else {
        uint32_t period = field / divisor;
        if (period == 0) return 1;
        // The limit's period is at most 33,333 ns: no 30 kHz floor after it either.
        if (LineRateAbove(period, limit)) period = PeriodForRate(limit);
        if (!VerticalDivisorsNonZero(period, refresh)) return 1;
        GtfVertical(built, period, lines, refresh);
    }

    // The period that gives exactly the refresh with this total; no 30 kHz floor here. A frame
    // count that wraps to 0, or one above 2e9 lines a second (period 0), leaves no period.
    const uint32_t frame = built.VTotal * refresh;
    if (frame == 0) return 1;
    uint32_t period = (frame / 2 + 1000000000) / frame;
    if (period == 0) return 1;
    if (LineRateAbove(period, limit)) period = PeriodForRate(limit);
    GtfHorizontal(built, BlankingDuty(period), width);

    const uint32_t wanted = ClockForPeriod(built.HTotal, period);
    const uint32_t achieved = AchievableClock(context, wanted);
    if (Distance(achieved, wanted) > kClockMissHz) {
        const uint32_t clockPeriod = LinePeriodFromClock(achieved, width);
        if (!VerticalDivisorsNonZero(clockPeriod, refresh)) return 1;
        FillForPeriod(built, clockPeriod, lines, refresh, width);
    }

    // The clock goes through a whole-nanosecond line period before it is stored; HTotal x 1e6
    // wraps for totals far beyond any mode and can leave that period 0.
    const uint32_t k = achieved / 1000;
    period = (built.HTotal * 1000000 + k / 2) / k;
    if (period == 0) return 1;
    built.PixelClock = ClockForPeriod(built.HTotal, period);
    timing = built;
    return 0;
}

}  // namespace ruziru
