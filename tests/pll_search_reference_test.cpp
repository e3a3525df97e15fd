// The synthesiser search, which makes no division and rules out values of M by a bound on their
// error, against the search written with the plain divisions of its definition, across the
// whole accepted range and its edges.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "timing/pll.h"

namespace {

struct Search {
    uint32_t result, frequency, m, n, p;
    bool operator==(const Search&) const = default;
};

void PrintTo(const Search& s, std::ostream* os) {
    *os << "result " << s.result << " f " << s.frequency << " M " << s.m << " N " << s.n << " P "
        << s.p;
}

// Post-divider band, step = D x floor(10 f / 143,181), then for M = 15 to 45 the estimate and
// the one above it, each floor(n x 1,431,818 / (D x M)) x 10, the first strictly nearest kept.
Search ByPlainDivisions(uint32_t f) {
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

TEST(PllSearchReference, EveryFrequencyGivesThePlainSearchsAnswer) {
    std::vector<uint32_t> wanted = {0,         3999999,   4000000,   11249999,  11250000,
                                    22499999,  22500000,  44999999,  45000000,  89999999,
                                    90000000,  25175000,  65000000,  100000000, 135000000,
                                    205999999, 206000000, 206000001, UINT32_MAX};
    for (uint32_t f = 3999000; f <= 206001000; f += 4999)
        wanted.push_back(f);
    // Halfway between the two candidates of one M, where a tie decides.
    for (uint32_t p = 0; p <= 4; ++p)
        for (uint32_t m = 15; m <= 45; ++m)
            for (uint32_t n = 1; n < 255; ++n) {
                const uint32_t low = n * 1431818 / ((1u << p) * m) * 10;
                const uint32_t high = (n + 1) * 1431818 / ((1u << p) * m) * 10;
                if ((low + high) % 2 == 0) wanted.push_back((low + high) / 2);
            }
    // Around the multiples of reference / D in each band, where every M lies about as far from
    // the wish and the errors differ only by their flooring.
    for (uint32_t p = 0; p <= 4; ++p)
        for (uint64_t k = 1; k * 14318180 >> p <= 206000000; ++k)
            for (int32_t offset = -2000; offset <= 2000; offset += 37)
                wanted.push_back(static_cast<uint32_t>((k * 14318180 >> p) + offset));
    for (uint32_t f : wanted) {
        SCOPED_TRACE(f);
        Search found{0, f, 0, 0, 0};
        found.result = ruziru::SearchPllCoefficients(found.frequency, found.m, found.n, found.p);
        const Search expected = ByPlainDivisions(f);
        if (expected.result != 0) {
            EXPECT_EQ(found.result, 1u);
            EXPECT_EQ(found.frequency, f);
        } else {
            ASSERT_EQ(found, expected);
        }
    }
}

}  // namespace
