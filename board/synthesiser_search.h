// How the board's firmware sets a synthesiser: of every coefficient set the synthesiser takes,
// the one whose output lies nearest the wanted clock (found from the two multipliers nearest
// the wish for each divider pair, which gives what a look at every setting gives). It shares
// nothing with the library's estimate.
#pragma once

#include <cstdint>

namespace board {

struct SynthesiserSetting {
    uint32_t m = 0;   // reference divider, 15 to 45
    uint32_t n = 0;   // feedback multiplier, 1 to 255
    uint32_t p = 0;   // post-divider exponent, 0 to 4
    uint32_t hz = 0;  // floor(14,318,180 x N / (M x 2^P))

    // The register word: M in bits 0-7, N in bits 8-15, P in bits 16-18.
    uint32_t word() const { return p << 16 | n << 8 | m; }
};

// The synthesiser's output range: a wish outside it is pulled in to its nearer end first.
inline constexpr uint32_t kSynthesiserMinHz = 4000000;
inline constexpr uint32_t kSynthesiserMaxHz = 206000000;

// The setting within the output range nearest wanted_hz; on equal distance the smaller M,
// then N, then P.
SynthesiserSetting nearest_synthesiser_setting(uint32_t wanted_hz);

}  // namespace board
