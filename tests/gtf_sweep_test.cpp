// GTF over wide sweeps of its inputs, each sweep summed into one digest of every answer and
// every record word: a faster formula must give the same bytes for every input, the mode
// table's and far outside it (the wrapping products, the zero divisors, the clock's ceiling).
// The digests were taken from the formula with a division at every step.
#include <gtest/gtest.h>

#include <cstdint>

#include "timing/gtf.h"

namespace {

using namespace ruziru;

struct Digest {
    uint64_t value = 0xCBF29CE484222325;  // FNV-1a
    void add(uint32_t word) {
        for (int i = 0; i < 4; ++i) {
            value ^= (word >> (8 * i)) & 0xFF;
            value *= 0x100000001B3;
        }
    }
};

// The call's answer, 0 when the record was filled.
uint32_t AddCall(Digest& digest, uint32_t width, uint32_t height, uint32_t limit, uint32_t refresh,
                 uint32_t doubleScan) {
    TimingRecord t = {0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x55555555,
                      0x66666666, 0x77777777, 0x88888888, 0x99999999, 0xAAAAAAAA};
    const uint32_t answer =
        GenerateGtfTiming(nullptr, t, width, height, limit, refresh, doubleScan);
    digest.add(answer);
    for (uint32_t word : {t.HTotal, t.HActive, t.HFrontPorch, t.HSyncWidth, t.VTotal, t.VActive,
                          t.VFrontPorch, t.VSyncWidth, t.PixelClock, t.Flags})
        digest.add(word);
    return answer;
}

// Every width from 8 to 2560 with heights, rates, scans and line-rate limits around the table's.
TEST(GtfSweep, DisplayModesGiveTheSameTimings) {
    Digest digest;
    for (uint32_t width = 8; width <= 2560; width += 8)
        for (uint32_t height : {200u, 240u, 300u, 384u, 480u, 600u, 720u, 768u, 864u, 1024u, 1080u,
                                1200u, 1440u, 1600u})
            for (uint32_t refresh :
                 {24u, 43u, 50u, 56u, 60u, 70u, 72u, 75u, 85u, 100u, 120u, 144u, 200u})
                for (uint32_t limit : {0u, 31u, 70u, 120u})
                    AddCall(digest, width, height, limit, refresh, width % 16 == 0 ? 0 : 1);
    EXPECT_EQ(digest.value, 12314562499033361306u);
}

// Inputs anywhere in their 32 bits, most of them refused, some wrapping a product.
TEST(GtfSweep, AnyInputGivesTheSameAnswer) {
    Digest digest;
    uint64_t state = 0x2545F4914F6CDD1D;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<uint32_t>(state >> 16);
    };
    int filled = 0;
    for (int i = 0; i < 200000; ++i) {
        const uint32_t shifts = next();
        // Each input shifted right by a random amount, so that small values are common too.
        const uint32_t width = (next() >> (shifts & 31)) & ~7u;
        const uint32_t height = next() >> ((shifts >> 5) & 31);
        const uint32_t limit = next() >> ((shifts >> 10) & 31);
        const uint32_t refresh = next() >> ((shifts >> 15) & 31);
        filled += AddCall(digest, width, height, limit, refresh, (shifts >> 20) & 1) == 0;
    }
    EXPECT_EQ(digest.value, 18403824738580782801u);
    EXPECT_GT(filled, 50000) << "too few reached the formula's end";
}

}  // namespace
