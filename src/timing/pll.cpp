#include "timing/pll.h"

#include "base/distance.h"
#include "hw/register_window.h"
#include "timing/pll_winning_multipliers.h"

namespace ruziru {

namespace {

constexpr uint32_t kFirstM = 15;
constexpr uint32_t kLastM = 45;
constexpr uint32_t kNoError = 99999999;
// The largest M x step whose estimate, M x step / 1000, still fits the 8-bit multiplier.
constexpr uint32_t kLastEstimateWithoutWrap = 256 * 1000 - 1;
// The 14.31818 MHz reference in units of 100 Hz (for the estimate) and of 10 Hz (for every
// candidate): the two give slightly different roundings, and both are what the part expects.
constexpr uint32_t kReference100Hz = 143181;
constexpr uint32_t kReference10Hz = 1431818;

struct PostDivider {
    uint32_t below;  // the band holds frequencies up to, not including, this one
    uint32_t p;
};

// clang-format off
constexpr std::array<PostDivider, 5> kPostDividerBands = {{
    { 11250000, 4},
    { 22500000, 3},
    { 45000000, 2},
    { 90000000, 1},
    {206000001, 0},
}};
// clang-format on

// floor(n x 1,431,818 / (2^p x M)) is (n x scale[M]) >> (35 + p) with scale[M] = 1,431,818 x
// ceil(2^35 / M): rounding the reciprocal up adds less than x / 2^35 to the quotient of
// x = n x 1,431,818, and x stays below 2^29 < 2^35 / 45 for every n up to 255, too little to
// carry the quotient past a whole number. The search thus makes no division.
constexpr unsigned kReciprocalShift = 35;
constexpr std::array<uint64_t, kLastM + 1> kCandidateScales = [] {
    std::array<uint64_t, kLastM + 1> scales{};
    for (uint32_t m = kFirstM; m <= kLastM; ++m)
        scales[m] = kReference10Hz * (((uint64_t{1} << kReciprocalShift) + m - 1) / m);
    return scales;
}();

// floor(n x reference / (2^p x M)) x 10, with shift = 35 + p.
uint32_t CandidateFrequency(uint32_t n, unsigned shift, uint64_t scale) {
    return static_cast<uint32_t>((n * scale) >> shift) * 10;
}

// The best candidate so far: the first strictly nearest the wish.
struct BestCandidate {
    uint32_t error = kNoError;
    uint32_t m = 0;
    uint32_t n = 0;
    // Kept with the winner so that the search ends without computing it again.
    uint32_t frequency = 0;
};

// The two candidates of one M, the estimate n and n + 1. The better of the two (the estimate on
// a tie, n + 1 only up to the highest clock) replaces the best so far only when strictly better,
// as if each were tried against the best in turn.
[[gnu::always_inline]] inline void TryCandidates(uint32_t candidateM, uint32_t step, unsigned shift,
                                                 uint32_t wanted, BestCandidate& best) {
    const uint64_t scale = kCandidateScales[candidateM];
    const uint32_t estimate = (step * candidateM / 1000) & 0xFF;
    const uint32_t estimateFrequency = CandidateFrequency(estimate, shift, scale);
    const uint32_t estimateError = Distance(estimateFrequency, wanted);
    const uint32_t above = (estimate + 1) & 0xFF;
    const uint32_t aboveFrequency = CandidateFrequency(above, shift, scale);
    const uint32_t aboveError = Distance(aboveFrequency, wanted);
    const bool aboveWins = aboveError < estimateError && aboveFrequency <= kPllMaximumHz;
    const uint32_t error = aboveWins ? aboveError : estimateError;
    if (error >= best.error) return;
    best.error = error;
    best.m = candidateM;
    best.n = aboveWins ? above : estimate;
    best.frequency = aboveWins ? aboveFrequency : estimateFrequency;
}

// The search's result, returned by value so that the timing formula, which needs only the
// frequency, keeps it in a register.
struct PllChoice {
    uint32_t frequency;
    uint32_t m;
    uint32_t n;
    uint32_t p;
};

template <uint32_t p>
PllChoice SearchBand(uint32_t wanted) {
    // The wanted frequency in thousandths of the reference, times the post-divider.
    const uint32_t step = (10 * wanted / kReference100Hz) << p;
    constexpr unsigned shift = kReciprocalShift + p;

    // The multiplier register has 8 bits: a larger estimate wraps and never wins. The estimate
    // grows with M, so from the first M whose estimate passes 255 every later one wraps too, to
    // candidates at least 256 x 14,318,180 / (D x 45) Hz (81 MHz / D) below the wish, while the
    // estimate of M = 15, which never wraps, comes within 14,318 + 954,545 / D Hz of it: the
    // search ends there with the same result (M x step past 255,999 ends it, tested per M
    // rather than found beforehand by a division). (step is at least 279 for every accepted f.)
    //
    // Of the values of M before that, only those that win for some frequency near this one
    // (the same 2^14 Hz of f x D, in any band) are tried, in order: the one that wins here is
    // among them, and trying only some of the others leaves it the first strictly nearest.
    // tests/pll/table_tool.cpp makes the table by running the plain search at every frequency
    // of the range, and checks this search against the plain one at every frequency.
    const uint32_t block = (wanted << p) >> kPllWinnerShift;
    uint32_t multipliers = kPllWinningMultipliers[block - kPllWinnerFirstBlock];
    BestCandidate best;
    for (; multipliers != 0; multipliers &= multipliers - 1) {
        const uint32_t candidateM = kFirstM + static_cast<uint32_t>(__builtin_ctz(multipliers));
        if (candidateM * step > kLastEstimateWithoutWrap) break;
        TryCandidates(candidateM, step, shift, wanted, best);
    }
    return {best.frequency, best.m, best.n, p};
}

// One copy of the search per post-divider band, each with its shifts as constants.
[[gnu::always_inline]] inline PllChoice SearchInRange(uint32_t wanted) {
    if (wanted < kPostDividerBands[0].below) return SearchBand<kPostDividerBands[0].p>(wanted);
    if (wanted < kPostDividerBands[1].below) return SearchBand<kPostDividerBands[1].p>(wanted);
    if (wanted < kPostDividerBands[2].below) return SearchBand<kPostDividerBands[2].p>(wanted);
    if (wanted < kPostDividerBands[3].below) return SearchBand<kPostDividerBands[3].p>(wanted);
    return SearchBand<kPostDividerBands[4].p>(wanted);
}

}  // namespace

uint32_t SearchPllCoefficients(uint32_t& frequency, uint32_t& m, uint32_t& n, uint32_t& p) {
    if (frequency < kPllMinimumHz || frequency > kPllMaximumHz) return 1;
    const PllChoice choice = SearchInRange(frequency);
    frequency = choice.frequency;
    m = choice.m;
    n = choice.n;
    p = choice.p;
    return 0;
}

uint32_t AchievableClock(TimingContext* /*context*/, uint32_t frequency) {
    if (frequency < kPllMinimumHz) frequency = kPllMinimumHz;
    if (frequency > kPllMaximumHz) frequency = kPllMaximumHz;
    return SearchInRange(frequency).frequency;
}

uint32_t ProgramPll(TimingContext* context, uint32_t index, uint32_t frequency) {
    // Only the three synthesisers may be addressed: a larger index would read past the table.
    if (index >= PllRegisterTable.size() - 1) return 1;
    uint32_t m = 0;
    uint32_t n = 0;
    uint32_t p = 0;
    if (SearchPllCoefficients(frequency, m, n, p) != 0) return 1;
    WriteWindow32(context, PllRegisterTable[index], PllWord(m, n, p));
    return 0;
}

}  // namespace ruziru
