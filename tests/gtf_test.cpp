// The GTF generator against the timings it must produce for the mode table's GTF rows, its
// steps against their worked values, and the inputs it refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "first_difference.h"
#include "modes/mode_table.h"
#include "timing/crtc_encoding.h"
#include "timing/gtf.h"
#include "timing/pll.h"
#include "timing_support.h"
#include "tool_support.h"

namespace {

using namespace ruziru;
using timing_support::Fields;

TimingRecord Generate(uint32_t width, uint32_t height, uint32_t refresh, uint32_t doubleScan,
                      uint32_t limit = 0) {
    TimingRecord t{};
    EXPECT_EQ(GenerateGtfTiming(nullptr, t, width, height, limit, refresh, doubleScan), 0u);
    return t;
}

struct GtfCase {
    uint32_t width, height, refresh, doubleScan;
    TimingRecord expected;
};

// clang-format off
const GtfCase kModeTableRows[] = {
    // W     H     Hz DS   HTotal HActive HFP HSync VTotal VActive VFP VSync PixelClock Flags
    { 320,  200,  75, 1, { 400,  320,  24,  32,  418,  400, 1, 3,  12528000, 1}},
    { 400,  300,  75, 1, { 520,  400,  40,  40,  626,  600, 1, 3,  24417000, 1}},
    { 640,  400,  75, 0, { 800,  640,  48,  64,  418,  400, 1, 3,  25056000, 0}},
    { 960,  720,  60, 0, {1248,  960,  96,  96,  745,  720, 1, 3,  55791000, 0}},
    { 960,  720, 120, 0, {1304,  960, 120, 104,  772,  720, 1, 3, 120808000, 0}},
    {1600, 1200,  60, 0, {2160, 1600, 192, 176, 1242, 1200, 1, 3, 160906000, 0}},
    {1600, 1200,  85, 0, {2184, 1600, 200, 176, 1252, 1200, 1, 3, 205824000, 0}},
};
// clang-format on

TEST(Gtf, ModeTableRowsGiveTheirTimings) {
    for (const GtfCase& c : kModeTableRows) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "@" << c.refresh);
        EXPECT_SAME_SEQUENCE(Fields(Generate(c.width, c.height, c.refresh, c.doubleScan)),
                             Fields(c.expected));
    }
}

// Every GTF row yields a timing the CRTC registers can hold, at its own refresh within a few
// hertz unless the synthesiser's ceiling slows it.
TEST(Gtf, EveryGtfRowEncodes) {
    for (uint32_t i = 0; i < kModeRows; ++i) {
        const ModeEntry& row = ModeTable[i];
        if (!IsGtf(row)) continue;
        SCOPED_TRACE(i);
        const TimingRecord t = Generate(row.Width, row.Height, row.Refresh, IsDoubleScan(row));
        CrtcImage image{};
        EXPECT_EQ(EncodeCrtcImage(t, image), 0u);
        EXPECT_EQ(t.VActive, IsDoubleScan(row) ? row.Height * 2 : row.Height);
        EXPECT_LE(t.PixelClock, kPllMaximumHz);
        const uint64_t frameHz = uint64_t{t.PixelClock} / (uint64_t{t.HTotal} * t.VTotal);
        if (t.PixelClock < 200000000) {
            EXPECT_NEAR(double(frameHz), double(row.Refresh), 2.0);
        }
    }
}

// 960 x 720 at 60 Hz, step by step.
TEST(Gtf, StepsGiveTheWorkedValues) {
    EXPECT_EQ(EstimateLinePeriod(60, 720), 22352u);
    TimingRecord t{};
    GtfVertical(t, 22352, 720, 60);
    EXPECT_EQ(t.VTotal, 745u);
    EXPECT_EQ(t.VFrontPorch, 1u);
    EXPECT_EQ(BlankingDuty(22371), 2329u);
    GtfHorizontal(t, 2329, 960);
    EXPECT_EQ(t.HTotal - t.HActive, 288u);
    EXPECT_EQ(t.HActive, 960u);
    EXPECT_EQ(AchievableClock(nullptr, 55787000), 55791520u);
    // The 1600 x 1200 at 85 Hz redo on the 205,823,830 Hz the synthesiser reaches.
    EXPECT_EQ(LinePeriodFromClock(205823830, 1600), 10616u);
}

TEST(Gtf, IntegerSqrtFloorsTheRoot) {
    // clang-format off
    const struct { uint32_t x, root; } cases[] = {
        {0, 0}, {1, 1}, {15, 3}, {16, 4}, {49000000, 7000}, {58323768, 7636}, {58323769, 7637}, {58339043, 7637},
        {0xFFFE0001, 65535}, {0xFFFFFFFF, 65535},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(IntegerSqrt(c.x), c.root);
    }
}

// A refresh the total cannot reach lengthens the frame, half of the lines going to the front
// porch; one it already exceeds leaves the total alone.
TEST(Gtf, VerticalExtensionSplitsTheAddedLines) {
    TimingRecord t{};
    GtfVertical(t, 16667, 1200, 60);  // 5500005 / 166670 - 3 = 29 back porch lines
    EXPECT_EQ(t.VTotal, 1233u);
    EXPECT_EQ(t.VFrontPorch, 1u);
    GtfVertical(t, 16667, 1200, 40);  // needs 1,000,000,000 / 666,680 = 1499 lines
    EXPECT_EQ(t.VTotal, 1499u);
    EXPECT_EQ(t.VFrontPorch, 1u + (1499 - 1233) / 2);
    EXPECT_EQ(t.VSyncWidth, 3u);
}

TEST(Gtf, LineRateLimit) {
    // 60 kHz fixes the period at 16,667 ns; the total already exceeds what 60 Hz needs.
    const TimingRecord limited = Generate(1600, 1200, 60, 0, 60);
    EXPECT_EQ(limited.VTotal, 1233u);
    EXPECT_EQ(limited.VFrontPorch, 1u);
    EXPECT_SAME_SEQUENCE(Fields(Generate(1600, 1200, 60, 0, 0)),
                         Fields(Generate(1600, 1200, 60, 0, 255)));
    EXPECT_SAME_SEQUENCE(Fields(Generate(1600, 1200, 60, 0, 10)),
                         Fields(Generate(1600, 1200, 60, 0, 30)));
    EXPECT_NE(Fields(Generate(1600, 1200, 60, 0, 30)), Fields(Generate(1600, 1200, 60, 0, 31)));
}

TEST(Gtf, RefusedInputsLeaveTheRecordUntouched) {
    // clang-format off
    const struct { uint32_t width, height, refresh; } cases[] = {
        {964, 720, 60},   // not a multiple of 8
        {1, 1, 60},
        {0, 480, 60},     // no pixels: the clock-derived period would be 0
        {640, 480, 0},    // no refresh
        {640, 480, 1818}, // the field is no longer than sync and back porch: no period
        {640, 0xFFFFFFFF, 60},
        // Far above any table rate the formula's products wrap to a zero divisor:
        {640, 480, 128852},            // a frame of 17,724 lines: the exact period is 0
        {640, 481, 0x80000000},        // VTotal x refresh wraps to 0
        {640, 131054, 131072},         // refresh x period wraps to 0
        {1344421312, 3494205837, 1030069198},  // so it does for the clock's period
        {10346344, 1451457888, 4933455},       // HTotal x 1e6 wraps: the final period is 0
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "@" << c.refresh);
        TimingRecord t{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        const TimingRecord before = t;
        EXPECT_EQ(GenerateGtfTiming(nullptr, t, c.width, c.height, 0, c.refresh, 0), 1u);
        EXPECT_SAME_SEQUENCE(Fields(t), Fields(before));
    }
}

using nlohmann::json;
using tool_support::RunTool;

TEST(ToolGtf, PrintsTheTimingAndItsModeline) {
    const auto run = RunTool({"--json", "gtf", "1600", "1200", "85"});
    ASSERT_EQ(run.status, 0) << run.err;
    const json out = json::parse(run.out);
    EXPECT_EQ(out["result"], 0);
    EXPECT_EQ(out["timing"]["PixelClock"], 205824000);
    EXPECT_EQ(out["timing"]["HTotal"], 2184);
    EXPECT_EQ(out["timing"]["VTotal"], 1252);
    EXPECT_FALSE(out.contains("cost"));
    // Named after the rate the timing has: the synthesiser's ceiling lowered it from 85 Hz.
    EXPECT_EQ(out["modeline"],
              "# 1600x1200 75.27 Hz (the library's GTF: sync centred, no vertical front porch, "
              "not the gtf utility's) hsync: 94.24 kHz; pclk: 205.82 MHz\n"
              "Modeline \"1600x1200_75.27\"  205.82  1600 1800 1976 2184  1200 1200 1203 1252\n");

    // A double-scanned timing is shown in the picture's own lines.
    const auto doubled = RunTool({"gtf", "320", "200", "75", "--double-scan"});
    ASSERT_EQ(doubled.status, 0) << doubled.err;
    EXPECT_NE(doubled.out.find("Modeline \"320x200_74.93\"   12.53  320 344 376 400  "
                               "200 200 201 209 DoubleScan\n"),
              std::string::npos)
        << doubled.out;

    const auto limited = RunTool({"--json", "gtf", "1600", "1200", "60", "--limit", "60"});
    ASSERT_EQ(limited.status, 0) << limited.err;
    EXPECT_EQ(json::parse(limited.out)["timing"]["VTotal"], 1233);
}

// A refusal of the library exits 1, as the other commands' refusals do.
TEST(ToolGtf, WidthNotAMultipleOf8GivesNoTiming) {
    for (const char* width : {"964", "1"}) {
        SCOPED_TRACE(width);
        const auto run = RunTool({"--json", "gtf", width, "720", "60"});
        ASSERT_EQ(run.status, 1) << run.err;
        const json out = json::parse(run.out);
        EXPECT_EQ(out["result"], 1);
        EXPECT_TRUE(out["timing"].is_null());
    }
}

// The corners of what the tool accepts all run; one step outside each is a usage error.
TEST(ToolGtf, ArgumentsOutsideTheirRangesAreRefused) {
    const std::vector<std::vector<std::string>> accepted = {
        {"gtf", "2048", "2048", "255", "--limit", "255", "--double-scan"},
        {"gtf", "8", "1", "1"},
        {"gtf", "2048", "1", "1", "--limit", "1"},
        {"gtf", "8", "2048", "255", "--double-scan"},
    };
    for (const auto& args : accepted) {
        SCOPED_TRACE(args[1] + " " + args[2] + " " + args[3]);
        const auto run = RunTool(args);
        EXPECT_EQ(run.status, 0) << run.err;
    }
    const std::vector<std::vector<std::string>> refused = {
        {"gtf", "0", "480", "60"},     {"gtf", "2049", "480", "60"},
        {"gtf", "640", "0", "60"},     {"gtf", "640", "2049", "60"},
        {"gtf", "640", "480", "0"},    {"gtf", "640", "480", "256"},
        {"gtf", "640", "480", "1818"}, {"gtf", "640", "480", "60", "--limit", "256"},
        {"gtf", "640", "480"},         {"gtf", "640", "480", "60", "7"},
        {"gtf", "-640", "480", "60"},  {"gtf", "640", "480", "60", "--limit"},
    };
    for (const auto& args : refused) {
        std::string line;
        for (const auto& a : args)
            line += a + " ";
        SCOPED_TRACE(line);
        const auto run = RunTool(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.rfind("error: ", 0), 0u) << run.err;
        EXPECT_TRUE(run.out.empty());
    }
}

}  // namespace
