#include "board/synthesiser_search.h"

#include <algorithm>
#include <array>
#include <tuple>

#include "board/register_window.h"

namespace board {

namespace {
constexpr uint32_t kMinM = 15, kMaxM = 45;
constexpr uint32_t kMinN = 1, kMaxN = 255;
constexpr uint32_t kMaxP = 4;
constexpr uint32_t kReferenceHz = RegisterWindow::kReferenceHz;
static_assert(uint64_t{kReferenceHz} * kMaxN <= UINT32_MAX, "reference x N fits 32 bits");

// One divider M x 2^P with the reference's quotient and remainder by it: the output one step
// of N higher follows from these without a division.
struct Divider {
    uint32_t m;
    uint32_t p;
    uint32_t value;
    uint32_t step_quotient;
    uint32_t step_remainder;
};

// An even M of 30 or more below the top P divides exactly as M / 2 one P higher, which makes
// the same output for every N and comes first in the order (smaller M), so it can never be
// the setting chosen.
constexpr bool shadowed(uint32_t m, uint32_t p) {
    return m % 2 == 0 && m / 2 >= kMinM && p < kMaxP;
}

constexpr size_t count_dividers() {
    size_t count = 0;
    for (uint32_t m = kMinM; m <= kMaxM; ++m)
        for (uint32_t p = 0; p <= kMaxP; ++p)
            if (!shadowed(m, p)) ++count;
    return count;
}

// The dividers in the order of the search: M, then P.
constexpr auto kDividers = [] {
    std::array<Divider, count_dividers()> dividers{};
    size_t i = 0;
    for (uint32_t m = kMinM; m <= kMaxM; ++m)
        for (uint32_t p = 0; p <= kMaxP; ++p) {
            if (shadowed(m, p)) continue;
            const uint32_t value = m << p;
            dividers[i++] = {m, p, value, kReferenceHz / value, kReferenceHz % value};
        }
    return dividers;
}();

// The largest N whose output does not exceed wanted (0 when even N = 1 does): the output is
// floor(reference x N / divider), at most wanted while reference x N < (wanted + 1) x divider.
uint32_t last_n_not_above(uint32_t wanted, uint32_t divider) {
    const uint64_t n = ((uint64_t{wanted} + 1) * divider - 1) / kReferenceHz;
    return static_cast<uint32_t>(std::min<uint64_t>(n, kMaxN));
}
}  // namespace

// For one M and P the output rises with N (each step of N adds more than 1 Hz), so of that M
// and P only the last N at or below the wish and the first above it can be nearest, the lower
// one on equal distance; the nearest of those wins, ties going to the smaller M, then N, then
// P, as a walk through every setting in that order would find. The wish lies within the output
// range, so only an output below it can fall short of the range and only one above it exceed it.
SynthesiserSetting nearest_synthesiser_setting(uint32_t wanted_hz) {
    constexpr uint32_t kNone = UINT32_MAX;
    const uint32_t wanted = std::clamp(wanted_hz, kSynthesiserMinHz, kSynthesiserMaxHz);
    SynthesiserSetting best;
    uint32_t best_distance = kNone;
    for (const Divider& d : kDividers) {
        const uint32_t below = last_n_not_above(wanted, d.value);
        // One division gives the output at N = below and, with the step, the one above it.
        const uint32_t product = kReferenceHz * below;
        const uint32_t below_hz = product / d.value;
        const uint32_t carry = product % d.value + d.step_remainder >= d.value ? 1 : 0;
        const uint32_t above_hz = below_hz + d.step_quotient + carry;
        const uint32_t below_distance =
            below >= kMinN && below_hz >= kSynthesiserMinHz ? wanted - below_hz : kNone;
        const uint32_t above_distance =
            below < kMaxN && above_hz <= kSynthesiserMaxHz ? above_hz - wanted : kNone;
        const bool take_above = above_distance < below_distance;
        const uint32_t distance = take_above ? above_distance : below_distance;
        const uint32_t n = take_above ? below + 1 : below;
        if (distance > best_distance || (distance == best_distance &&
                                         std::tie(d.m, n, d.p) >= std::tie(best.m, best.n, best.p)))
            continue;
        best = {d.m, n, d.p, take_above ? above_hz : below_hz};
        best_distance = distance;
    }
    return best;
}

}  // namespace board
