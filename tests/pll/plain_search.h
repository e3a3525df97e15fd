// The synthesiser search written with the plain divisions of its definition: post-divider band,
// step = D x floor(10 f / 143,181), then for M = 15 to 45 the estimate and the one above it,
// each floor(n x 1,431,818 / (D x M)) x 10, the first strictly nearest kept. What the library's
// search is checked against, and what its table of winning multipliers is made from.
#pragma once

#include <cstdint>
#include <ostream>

namespace pll_reference {

struct Search {
    uint32_t result, frequency, m, n, p;
    bool operator==(const Search&) const = default;
};

inline void PrintTo(const Search& s, std::ostream* os) {
    *os << "result " << s.result << " f " << s.frequency << " M " << s.m << " N " << s.n << " P "
        << s.p;
}

inline Search ByPlainDivisions(uint32_t f) {
    if (f < 4000000 || f > 206000000) return {1, f, 0, 0, 0};
    const uint32_t p = f < 11250000   ? 4
                       : f < 22500000 ? 3
                       : f < 45000000 ? 2
                       : f < 90000000 ? 1
                                      : 0;
    const uint32_t d = 1u << p;
    const uint32_t step = d * (10 * f / 143181);
    uint32_t bestError = 99999999, bestM = 0, bestN = 0, bestF = 0;
    for (uint32_t m = 15; m <= 45; ++m) {
        const uint32_t n = (step * m / 1000) % 256;
        for (uint32_t candidate : {n, (n + 1) % 256}) {
            const uint32_t achieved = candidate * 1431818 / (d * m) * 10;
            const uint32_t error = achieved > f ? achieved - f : f - achieved;
            if (error >= bestError) continue;
            if (candidate != n && achieved > 206000000) continue;
            bestError = error;
            bestM = m;
            bestN = candidate;
            bestF = achieved;
        }
    }
    return {0, bestF, bestM, bestN, p};
}

}  // namespace pll_reference
