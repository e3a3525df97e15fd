#include "timing/pll.h"

#include "hw/register_window.h"

namespace ruziru {

namespace {

constexpr uint32_t kFirstM = 15;
constexpr uint32_t kLastM = 45;
constexpr uint32_t kNoError = 99999999;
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

uint32_t PostDividerExponent(uint32_t frequency) {
    for (const PostDivider& band : kPostDividerBands)
        if (frequency < band.below) return band.p;
    return 0;
}

uint32_t CandidateFrequency(uint32_t n, uint32_t divider, uint32_t m) {
    return n * kReference10Hz / (divider * m) * 10;
}

uint32_t Distance(uint32_t a, uint32_t b) {
    return a > b ? a - b : b - a;
}

}  // namespace

uint32_t SearchPllCoefficients(uint32_t& frequency, uint32_t& m, uint32_t& n, uint32_t& p) {
    const uint32_t wanted = frequency;
    if (wanted < kPllMinimumHz || wanted > kPllMaximumHz) return 1;
    p = PostDividerExponent(wanted);
    const uint32_t divider = 1u << p;
    // The wanted frequency in thousandths of the reference, times the post-divider.
    const uint32_t step = divider * (10 * wanted / kReference100Hz);

    uint32_t bestError = kNoError;
    uint32_t bestM = 0;
    uint32_t bestN = 0;
    uint32_t bestFrequency = 0;
    for (uint32_t candidateM = kFirstM; candidateM <= kLastM; ++candidateM) {
        // The multiplier register has 8 bits: a larger estimate wraps and never wins.
        const uint32_t estimate = (step * candidateM / 1000) & 0xFF;
        uint32_t achieved = CandidateFrequency(estimate, divider, candidateM);
        uint32_t error = Distance(achieved, wanted);
        if (error < bestError) {
            bestError = error;
            bestM = candidateM;
            bestN = estimate;
            bestFrequency = achieved;
        }
        const uint32_t above = (estimate + 1) & 0xFF;
        achieved = CandidateFrequency(above, divider, candidateM);
        error = Distance(achieved, wanted);
        if (error < bestError && achieved <= kPllMaximumHz) {
            bestError = error;
            bestM = candidateM;
            bestN = above;
            bestFrequency = achieved;
        }
    }
    m = bestM;
    n = bestN;
    frequency = bestFrequency;
    return 0;
}

uint32_t AchievableClock(TimingContext* /*context*/, uint32_t frequency) {
    if (frequency < kPllMinimumHz) frequency = kPllMinimumHz;
    if (frequency > kPllMaximumHz) frequency = kPllMaximumHz;
    uint32_t m = 0;
    uint32_t n = 0;
    uint32_t p = 0;
    SearchPllCoefficients(frequency, m, n, p);
    return frequency;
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
