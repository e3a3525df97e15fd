// The synthesiser search, which makes no division and tries only the values of M that win
// somewhere near the wish, against the search written with the plain divisions of its
// definition, across the whole accepted range and its edges. (`ruziru-pll-table --check`
// compares the two at every frequency of the range.)
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pll/plain_search.h"
#include "timing/pll.h"
#include "timing/pll_winning_multipliers.h"

namespace {

using pll_reference::ByPlainDivisions;
using pll_reference::Search;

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
    // The first and last frequency of each band in each block of the table of winning
    // multipliers, where the values of M tried change.
    constexpr unsigned kShift = ruziru::kPllWinnerShift;
    const uint32_t lastBlock = ruziru::kPllWinnerFirstBlock +
                               static_cast<uint32_t>(ruziru::kPllWinningMultipliers.size()) - 1;
    for (uint32_t p = 0; p <= 4; ++p)
        for (uint32_t block = ruziru::kPllWinnerFirstBlock; block <= lastBlock; ++block)
            for (uint32_t f : {(block << kShift) >> p, (((block + 1) << kShift) - 1) >> p})
                wanted.push_back(f);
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
