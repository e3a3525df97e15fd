#include "board/synthesiser_search.h"

#include <algorithm>

#include "board/register_window.h"

namespace board {

namespace {
constexpr uint32_t kMinM = 15, kMaxM = 45;
constexpr uint32_t kMinN = 1, kMaxN = 255;
constexpr uint32_t kMaxP = 4;

uint32_t distance(uint32_t a, uint32_t b) {
    return a > b ? a - b : b - a;
}
}  // namespace

SynthesiserSetting nearest_synthesiser_setting(uint32_t wanted_hz) {
    const uint32_t wanted = std::clamp(wanted_hz, kSynthesiserMinHz, kSynthesiserMaxHz);
    SynthesiserSetting best;
    bool found = false;
    for (uint32_t m = kMinM; m <= kMaxM; ++m) {
        for (uint32_t n = kMinN; n <= kMaxN; ++n) {
            for (uint32_t p = 0; p <= kMaxP; ++p) {
                const uint32_t hz = RegisterWindow::decode_synthesiser(p << 16 | n << 8 | m);
                if (hz < kSynthesiserMinHz || hz > kSynthesiserMaxHz) continue;
                if (found && distance(hz, wanted) >= distance(best.hz, wanted)) continue;
                best = {m, n, p, hz};
                found = true;
            }
        }
    }
    return best;
}

}  // namespace board
