// The compiler's helper for a 64-bit unsigned division on 32-bit x86, which has no such
// instruction: GCC emits a call to __udivdi3 for it. Without a C runtime the library brings its
// own. Only shifts, comparisons and subtractions of 64-bit values appear here, which the
// compiler does inline, so the helper never calls itself. Should the library ever need another
// of the compiler's helpers, the link of the image fails and names it.
#include <cstdint>

extern "C" uint64_t __udivdi3(uint64_t dividend, uint64_t divisor);

// Long division, one quotient bit a step from the top. A divisor of 0 gives all ones, as no
// caller divides by zero (the library checks its divisors first).
uint64_t __udivdi3(uint64_t dividend, uint64_t divisor) {
    if (divisor == 0) return ~uint64_t{0};
    uint64_t quotient = 0;
    uint64_t remainder = 0;
    for (int bit = 63; bit >= 0; --bit) {
        remainder = (remainder << 1) | ((dividend >> bit) & 1);
        if (remainder >= divisor) {
            remainder -= divisor;
            quotient |= uint64_t{1} << bit;
        }
    }
    return quotient;
}
