// The clock synthesiser search, checked against known coefficient sets, and its programming
// checked on the board's synthesiser registers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "board/register_window.h"
#include "fixture.h"
#include "timing/pll.h"
#include "tool_support.h"

namespace {

using namespace ruziru;
using board::RegisterWindow;
using testing_support::BoardTest;

struct PllCase {
    uint32_t wanted;
    uint32_t m, n, p;
    uint32_t achieved;
    uint32_t word;
};

// clang-format off
const PllCase kPllCases[] = {
    {  4000000, 17,  76, 4,   4000660, 0x044C11},
    { 25175000, 30, 211, 2,  25176130, 0x02D31E},
    { 65000000, 25, 227, 1,  65004530, 0x01E319},
    {100000000, 36, 251, 0,  99829530, 0x00FB24},
    {135000000, 21, 198, 0, 134999980, 0x00C615},
    {206000000, 16, 230, 0, 205823830, 0x00E610},
};
// clang-format on

TEST(Pll, SearchFindsTheKnownCoefficients) {
    for (const PllCase& c : kPllCases) {
        SCOPED_TRACE(c.wanted);
        uint32_t f = c.wanted, m = 0, n = 0, p = 0;
        ASSERT_EQ(SearchPllCoefficients(f, m, n, p), 0u);
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(n, c.n);
        EXPECT_EQ(p, c.p);
        EXPECT_EQ(f, c.achieved);
        EXPECT_EQ(PllWord(m, n, p), c.word);
        EXPECT_EQ(AchievableClock(nullptr, c.wanted), c.achieved);
    }
}

TEST(Pll, PostDividerBandsSwitchAtTheirEdges) {
    // clang-format off
    const struct { uint32_t wanted, p; } cases[] = {
        { 4000000, 4}, { 11249999, 4}, { 11250000, 3}, { 22499999, 3}, { 22500000, 2},
        {44999999, 2}, { 45000000, 1}, { 89999999, 1}, { 90000000, 0}, {206000000, 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wanted);
        uint32_t f = c.wanted, m = 0, n = 0, p = 99;
        ASSERT_EQ(SearchPllCoefficients(f, m, n, p), 0u);
        EXPECT_EQ(p, c.p);
        // Every achieved frequency is the truncated 10 Hz quotient of its coefficients.
        EXPECT_EQ(f, n * 1431818 / ((1u << p) * m) * 10);
        EXPECT_LE(f, kPllMaximumHz);
    }
}

TEST(Pll, OutOfRangeIsRefusedAndClampedByAchievableClock) {
    for (uint32_t wanted : {0u, 3999999u, 206000001u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(wanted);
        uint32_t f = wanted, m = 7, n = 8, p = 9;
        EXPECT_EQ(SearchPllCoefficients(f, m, n, p), 1u);
        EXPECT_EQ(f, wanted);
        EXPECT_EQ(m, 7u);
        EXPECT_EQ(n, 8u);
        EXPECT_EQ(p, 9u);
    }
    EXPECT_EQ(AchievableClock(nullptr, 300000000), 205823830u);
    EXPECT_EQ(AchievableClock(nullptr, 1000), 4000660u);
}

class PllProgramming : public BoardTest {};

TEST_F(PllProgramming, WritesTheWordOfTheChosenSynthesiserOnly) {
    MakeInitialised();
    for (const PllCase& c : kPllCases) {
        SCOPED_TRACE(c.wanted);
        const uint32_t memory = board().window().reg(RegisterWindow::kMemorySynthesiser);
        ASSERT_EQ(ProgramPll(context(), kPixelClockSynthesiser, c.wanted), 0u);
        EXPECT_EQ(board().window().reg(RegisterWindow::kPixelSynthesiser), c.word);
        EXPECT_EQ(board().window().reg(RegisterWindow::kMemorySynthesiser), memory);
        // The board's exact output differs from the library's 10 Hz figure by under 10 Hz.
        const uint32_t made = board().window().synthesiser_hz(2);
        EXPECT_GE(made, c.achieved);
        EXPECT_LT(made, c.achieved + 10);
    }
    const uint32_t pixel = board().window().reg(RegisterWindow::kPixelSynthesiser);
    ASSERT_EQ(ProgramPll(context(), kMemoryClockSynthesiser, 110000000), 0u);
    EXPECT_EQ(board().window().reg(RegisterWindow::kPixelSynthesiser), pixel);
    uint32_t f = 110000000, m = 0, n = 0, p = 0;
    SearchPllCoefficients(f, m, n, p);
    EXPECT_EQ(board().window().reg(RegisterWindow::kMemorySynthesiser), PllWord(m, n, p));
}

TEST_F(PllProgramming, RefusedFrequencyOrIndexMakesNoAccess) {
    MakeInitialised();
    const struct {
        uint32_t index, wanted;
    } cases[] = {{2, 3999999}, {2, 206000001}, {1, 0}, {3, 25175000}, {100, 25175000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " " << c.wanted);
        uint32_t result = 0;
        auto accesses = Record([&] { result = ProgramPll(context(), c.index, c.wanted); });
        EXPECT_EQ(result, 1u);
        EXPECT_TRUE(accesses.empty());
    }
}

using nlohmann::json;
using tool_support::RunTool;

TEST(ToolPll, ReportsTheChoiceAndTheExhaustiveBest) {
    // clang-format off
    const struct {
        const char* wanted;
        json chosen;  // M, N, P, achieved, PllWord; null when refused
        uint32_t result, achievable;
        json best;
        double fromBest;
    } cases[] = {
        // Same ratio 211/120 either way: the smaller M wins the tie, and nothing is lost.
        {"25175000", {30, 211, 2, 25176130, 0x02D31E}, 0, 25176130, {15, 211, 3, 25176133}, 0.0},
        // The band just below 11.25 MHz forces P 4, where the search lands 598 ppm off.
        {"11249999", {19, 239, 4, 11256720, 0x04EF13}, 0, 11256720, {21, 33, 1, 11249998}, 598.13},
        // Out of range: nothing chosen; the comparison is for the clamped frequency.
        {"1000", nullptr, 1, 4000660, {17, 19, 2, 4000667}, 0.0},
        {"0xFFFFFFFF", nullptr, 1, 205823830, {16, 230, 0, 205823837}, 0.0},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wanted);
        const auto run = RunTool({"--json", "pll", c.wanted});
        ASSERT_EQ(run.status, 0) << run.err;
        const json out = json::parse(run.out);
        EXPECT_EQ(out["result"], c.result);
        const char* keys[] = {"M", "N", "P", "achieved", "PllWord"};
        for (unsigned i = 0; i < 5; ++i)
            EXPECT_EQ(out[keys[i]], c.chosen.is_null() ? json(nullptr) : c.chosen[i]) << keys[i];
        EXPECT_EQ(out["achievable"], c.achievable);
        EXPECT_EQ(
            out["best"],
            json({{"M", c.best[0]}, {"N", c.best[1]}, {"P", c.best[2]}, {"achieved", c.best[3]}}));
        EXPECT_DOUBLE_EQ(out["from_best_ppm"].get<double>(), c.fromBest);
        EXPECT_FALSE(out.contains("cost"));
    }
}

TEST(ToolPll, FrequencyMustBeA32BitNumber) {
    for (const char* bad : {"4294967296", "-1", "25MHz", ""}) {
        SCOPED_TRACE(bad);
        const auto run = RunTool({"pll", bad});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.rfind("error: ", 0), 0u) << run.err;
    }
}

}  // namespace
