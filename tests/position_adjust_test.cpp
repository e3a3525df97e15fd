// The stored picture position applied to a timing: the porches it moves, the corrections it
// makes when the blanking has no room, and the corrected setting written back.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "board/miniport.h"
#include "fixture.h"
#include "timing/position_adjust.h"

namespace {

using namespace ruziru;
using testing_support::BoardTest;

constexpr TimingRecord k640x480 = {800, 640, 16, 96, 525, 480, 11, 2, 25175000, 0};
const std::string kName640x480 = "Adjust640x480x8x60";

class PositionAdjust : public BoardTest {
  protected:
    std::optional<std::string> StoredText(const std::string& name) {
        auto bytes = board().miniport().store().bytes(name);
        if (!bytes) return std::nullopt;
        std::string text(bytes->begin(), bytes->end());
        EXPECT_TRUE(!text.empty() && text.back() == '\0');
        if (!text.empty()) text.pop_back();
        return text;
    }
};

TEST_F(PositionAdjust, MovesThePorchesAndCorrectsWhatDoesNotFit) {
    // clang-format off
    const struct {
        std::optional<std::string> stored;
        uint32_t result, hFrontPorch, vFrontPorch;
        std::optional<std::string> writtenBack;
    } cases[] = {
        {std::nullopt, 1, 16, 11, std::nullopt},
        {"0",          1, 16, 11, std::nullopt},
        {"10001",      1,  8, 10, std::nullopt},
        {"fffe0000",   1, 32, 11, std::nullopt},
        {"30005",      0,  0,  6, "20005"},      // 3 cells asked, 2 possible
        {"fff00000",   0, 56, 11, "fffb0000"},   // -16 cells asked, room for -5
        {"10",         0, 16,  0, "b"},          // 16 lines asked, 11 possible
        {"ffd0",       0, 16, 26, "fff1"},       // -48 lines: cut to -15
        {"ffd5",       0, 16, 26, "fff1"},       // -43: cut to -15, room not reached
        {"FFFE0000",   1, 32, 11, std::nullopt}, // upper-case digits read alike
        {"20000",      1,  0, 11, std::nullopt}, // the front porch used up exactly
        {"fffb0000",   1, 56, 11, std::nullopt}, // the whole room, exactly
        {"fff90000",   0, 56, 11, "fffb0000"},
        {"b",          1, 16,  0, std::nullopt},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(none)"));
        MakeInitialised();
        if (c.stored) board().miniport().store().put_text(kName640x480, *c.stored);
        TimingRecord t = k640x480;
        EXPECT_EQ(ApplyPositionAdjust(context(), t, 60), c.result);
        EXPECT_EQ(t.HFrontPorch, c.hFrontPorch);
        EXPECT_EQ(t.VFrontPorch, c.vFrontPorch);
        // Totals, active area and syncs never move.
        EXPECT_EQ(t.HTotal, 800u);
        EXPECT_EQ(t.HSyncWidth, 96u);
        EXPECT_EQ(t.VTotal, 525u);
        EXPECT_EQ(t.VSyncWidth, 2u);
        EXPECT_EQ(StoredText(kName640x480), c.writtenBack ? c.writtenBack : c.stored);
    }
}

TEST_F(PositionAdjust, ZeroHalfLeavesAPorchOutsideTheRoomAlone) {
    MakeInitialised();
    board().miniport().store().put_text(kName640x480, "10000");
    TimingRecord t = k640x480;
    t.VFrontPorch = 60;  // beyond the vertical room of 44
    EXPECT_EQ(ApplyPositionAdjust(context(), t, 60), 1u);
    EXPECT_EQ(t.HFrontPorch, 8u);
    EXPECT_EQ(t.VFrontPorch, 60u);
}

// A double-scanned mode is named by its own height, while the lines moved are the frame's.
TEST_F(PositionAdjust, DoubleScanIsNamedByTheModeHeight) {
    MakeInitialised();
    board().miniport().store().put_text("Adjust320x200x8x70", "1e");
    const TimingRecord doubled = {400, 320, 8, 48, 525, 400, 56, 2, 12587500, 1};
    TimingRecord t = doubled;
    EXPECT_EQ(ApplyPositionAdjust(context(), t, 70), 0u);
    EXPECT_EQ(t.VFrontPorch, 56u - 15);
    EXPECT_EQ(StoredText("Adjust320x200x8x70"), "f");
    EXPECT_EQ(StoredText("Adjust320x400x8x70"), std::nullopt);
}

TEST_F(PositionAdjust, RefusedWriteBackIsNotReportedAsWritten) {
    board::BoardOptions options;
    options.store_fault = board::StoreFault::Writes;
    options.texts = {{kName640x480, "30005"}};
    MakeInitialised(options);
    TimingRecord t = k640x480;
    EXPECT_EQ(ApplyPositionAdjust(context(), t, 60), 1u);
    EXPECT_EQ(t.HFrontPorch, 0u);
    EXPECT_EQ(StoredText(kName640x480), "30005");
}

TEST(HorizontalAdjustRange, SpansFrontPorchToTheRoom) {
    // clang-format off
    const struct { TimingRecord timing; int32_t minimum, maximum; } cases[] = {
        {k640x480, -5, 2},
        {{1056, 800, 40, 128, 628, 600, 2, 4, 0, 0}, -10, 5},
        // The low 16 bits of each field, as signed numbers.
        {{0x10320, 0x20280, 0x30010, 0x40060, 0, 0, 0, 0, 0, 0}, -5, 2},
        {{800, 640, 0xFFF0, 96, 0, 0, 0, 0, 0, 0}, -9, -2},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timing.HTotal);
        int32_t minimum = 99, maximum = 99;
        EXPECT_EQ(HorizontalAdjustRange(c.timing, minimum, maximum), 1u);
        EXPECT_EQ(minimum, c.minimum);
        EXPECT_EQ(maximum, c.maximum);
    }
}

}  // namespace
