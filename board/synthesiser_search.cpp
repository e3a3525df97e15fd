#include "board/synthesiser_search.h"

#include <algorithm>
#include <tuple>

#include "board/register_window.h"

namespace board {

namespace {
constexpr uint32_t kMinM = 15, kMaxM = 45;
constexpr uint32_t kMinN = 1, kMaxN = 255;
constexpr uint32_t kMaxP = 4;

uint32_t distance(uint32_t a, uint32_t b) {
    return a > b ? a - b : b - a;
}

// The largest N whose output does not exceed wanted (0 when even N = 1 does): the output is
// floor(reference x N / divider), at most wanted while reference x N < (wanted + 1) x divider.
uint32_t last_n_not_above(uint32_t wanted, uint64_t divider) {
    const uint64_t n = ((uint64_t{wanted} + 1) * divider - 1) / RegisterWindow::kReferenceHz;
    return static_cast<uint32_t>(std::min<uint64_t>(n, kMaxN));
}
}  // namespace

// For one M and P the output rises with N (each step of N adds more than 1 Hz), so of that M
// and P only the last N at or below the wish and the first above it can be nearest; the
// nearest of those wins, ties going to the smaller M, then N, then P, as a walk through every
// setting in that order would find.
SynthesiserSetting nearest_synthesiser_setting(uint32_t wanted_hz) {
    const uint32_t wanted = std::clamp(wanted_hz, kSynthesiserMinHz, kSynthesiserMaxHz);
    SynthesiserSetting best;
    uint32_t best_distance = 0;
    bool found = false;
    for (uint32_t m = kMinM; m <= kMaxM; ++m) {
        for (uint32_t p = 0; p <= kMaxP; ++p) {
            const uint32_t below = last_n_not_above(wanted, uint64_t{m} << p);
            for (uint32_t n : {below, below + 1}) {
                if (n < kMinN || n > kMaxN) continue;
                const uint32_t hz = RegisterWindow::decode_synthesiser(p << 16 | n << 8 | m);
                if (hz < kSynthesiserMinHz || hz > kSynthesiserMaxHz) continue;
                const uint32_t d = distance(hz, wanted);
                if (found &&
                    (d > best_distance ||
                     (d == best_distance && std::tie(m, n, p) >= std::tie(best.m, best.n, best.p))))
                    continue;
                best = {m, n, p, hz};
                best_distance = d;
                found = true;
            }
        }
    }
    return best;
}

}  // namespace board
