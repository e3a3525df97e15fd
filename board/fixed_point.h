// 64-bit fractions for the board's clock arithmetic, worked with 32 x 32-bit products only: the
// 32-bit build has no 128-bit type, and its one-instruction multiply keeps the conversions off
// the compiler's slow 64-bit division helpers.
#pragma once

#include <cstdint>

namespace board {

// floor(numerator x 2^64 / denominator) for a numerator below the denominator, bit by bit.
constexpr uint64_t scaled_fraction(uint64_t numerator, uint64_t denominator) {
    uint64_t quotient = 0;
    uint64_t remainder = numerator;
    for (int bit = 0; bit < 64; ++bit) {
        remainder <<= 1;
        quotient <<= 1;
        if (remainder >= denominator) {
            remainder -= denominator;
            quotient |= 1;
        }
    }
    return quotient;
}

// The high 64 bits of a 64 x 64-bit product, from four 32 x 32-bit products.
constexpr uint64_t multiply_high(uint64_t a, uint64_t b) {
    constexpr uint64_t kLow = 0xFFFFFFFF;
    const uint64_t low = (a & kLow) * (b & kLow);
    const uint64_t cross_a = (a >> 32) * (b & kLow);
    const uint64_t cross_b = (a & kLow) * (b >> 32);
    const uint64_t carries = (low >> 32) + (cross_a & kLow) + (cross_b & kLow);
    return (a >> 32) * (b >> 32) + (cross_a >> 32) + (cross_b >> 32) + (carries >> 32);
}

// The same for a factor below 2^32: two 32 x 32-bit products. (The sum cannot wrap: it is at
// most (2^32 - 1)^2 + 2^32 - 1 < 2^64.)
constexpr uint64_t multiply_high_short(uint32_t a, uint64_t b) {
    const uint64_t low = uint64_t{a} * static_cast<uint32_t>(b);
    const uint64_t high = uint64_t{a} * static_cast<uint32_t>(b >> 32);
    return (high + (low >> 32)) >> 32;
}

}  // namespace board
