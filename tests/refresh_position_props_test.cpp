// The refresh-rate property (14) and the picture position property (18) through PropertyCall:
// what they store per mode, what they answer, what the next mode set is granted, and how the
// programmed syncs move; and both end to end through the tool's script.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "board/monitor_report.h"
#include "property_support.h"
#include "tool_support.h"

namespace {

using property_support::Neg;
using property_support::Output;
using property_support::PropertyTest;
using property_support::U;
using property_support::Words;

using Texts = std::vector<std::pair<std::string, std::string>>;

struct Mode {
    uint32_t width, height, bpp, refresh;
};

// Input word 0 as Prop builds it: the input size 20 in bytes 2-3.
constexpr uint32_t kHeaderWord = 20u << 16;

class RefreshPositionTest : public PropertyTest {
  protected:
    void Start(std::optional<Mode> mode, const Texts& texts = {}) {
        board::BoardOptions options;
        options.texts = texts;
        MakeInitialised(options);
        if (mode) {
            ASSERT_GE(SetMode(mode->width, mode->height, mode->bpp, mode->refresh), 0);
        }
        board().miniport().clear_requests();
    }
};

struct RefreshCase {
    const char* name;
    std::optional<Mode> mode;  // current before the call
    Texts start;               // texts in the store before Initialise
    uint16_t op;
    std::vector<uint32_t> words;  // input words 2 to 7
    uint32_t result;
    Words output;
    Texts stored = {};  // texts written by the call
};

// A case prints as its name, so the test names stay short and the same in every build.
void PrintTo(const RefreshCase& c, std::ostream* os) {
    *os << c.name;
}

// clang-format off
const RefreshCase kRefreshCases[] = {
    {"Query", std::nullopt, {}, OpQuery, {}, 1, Output({})},
    {"SetCurrentMode", Mode{1024, 768, 16, 75}, {}, OpSet, {0, 0, 0, 0, 70}, 1, Output({}),
     {{"RefreshRate1024x768x16", "70"}}},
    {"SetNamedModeUnchecked", Mode{1024, 768, 16, 75}, {}, OpSet, {800, 600, 8, 0, 87}, 1,
     Output({}), {{"RefreshRate800x600x8", "87"}}},
    {"SetZeroStoresEmptyText", Mode{1024, 768, 16, 75}, {}, OpSet, {0, 0, 0, 0, 0}, 1, Output({}),
     {{"RefreshRate1024x768x16", ""}}},
    {"SetWithMaskRefused", Mode{1024, 768, 16, 75}, {}, OpSet, {0, 0, 0, 3, 70}, 4, Output({})},
    {"GetWithTvRows", std::nullopt, {}, OpGet, {640, 480, 8, 0, 0, 0x77}, 1,
     Output({kHeaderWord, OpGet, 640, 480, 8, 7, 60, 0x77})},
    {"GetMonitorOnly", std::nullopt, {}, OpGet, {1024, 768, 8}, 1,
     Output({kHeaderWord, OpGet, 1024, 768, 8, 3, 60, 0})},
    {"GetHighestNotAboveStored", std::nullopt, {{"RefreshRate640x480x8", "80"}}, OpGet,
     {640, 480, 8}, 1, Output({kHeaderWord, OpGet, 640, 480, 8, 7, 75, 0})},
    {"GetStoredBelowEveryRate", std::nullopt, {{"RefreshRate640x480x8", "40"}}, OpGet,
     {640, 480, 8}, 1, Output({kHeaderWord, OpGet, 640, 480, 8, 7, 60, 0})},
    {"GetCurrentModeWhenZero", Mode{1024, 768, 16, 75}, {{"RefreshRate1024x768x16", "72"}}, OpGet,
     {0, 0, 0}, 1, Output({kHeaderWord, OpGet, 1024, 768, 16, 3, 70, 0})},
    {"GetNotServedExactly", std::nullopt, {}, OpGet, {1000, 700, 8}, 4, Output({})},
    {"GetNoCurrentMode", std::nullopt, {}, OpGet, {0, 0, 0}, 4, Output({})},
    {"TestSetNotOffered", std::nullopt, {}, OpTestSet, {640, 480, 8, 0, 60}, 5, Output({})},
    {"RangeNotOffered", std::nullopt, {}, OpGetRange, {}, 5, Output({})},
    {"StoreNotOffered", std::nullopt, {}, OpStoreDefault, {}, 5, Output({})},
};
// clang-format on

class RefreshRateProperty : public RefreshPositionTest,
                            public ::testing::WithParamInterface<RefreshCase> {};

// Neither a set nor a get programs anything.
TEST_P(RefreshRateProperty, AnswersAndStores) {
    const RefreshCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start(c.mode, c.start));
    const TimingContext before = context_;
    property_support::Answer answer{};
    const auto accesses = Record([&] { answer = Prop(14, c.op, c.words); });
    EXPECT_EQ(answer.result, c.result);
    EXPECT_SAME_SEQUENCE(answer.output, c.output);
    EXPECT_TRUE(accesses.empty());
    EXPECT_EQ(std::memcmp(&before, &context_, sizeof context_), 0);
    std::vector<std::string> names;
    for (const auto& [name, text] : c.stored) {
        names.push_back(name);
        EXPECT_EQ(StoredText(name), text) << name;
    }
    EXPECT_SAME_SEQUENCE(WrittenNames(), names);
}

INSTANTIATE_TEST_SUITE_P(RefreshPositionProps, RefreshRateProperty,
                         ::testing::ValuesIn(kRefreshCases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// A stored rate is granted to the next mode set without a rate of its own; the empty text
// gives the resolution's first valid rate again.
TEST_F(RefreshPositionTest, StoredRateIsGrantedToTheNextModeSet) {
    struct Case {
        uint32_t rate;
        uint32_t granted;
        uint32_t row;
    };
    for (const Case& c : {Case{70, 70, 50}, Case{85, 85, 52}, Case{0, 60, 49}, Case{65, 60, 49}}) {
        SCOPED_TRACE(c.rate);
        ASSERT_NO_FATAL_FAILURE(Start(Mode{1024, 768, 16, 75}));
        ASSERT_EQ(Prop(14, OpSet, {0, 0, 0, 0, c.rate}).result, 1u);
        ASSERT_EQ(context_.CurrentModeIndex, 51u) << "the set reprograms nothing";
        ModeRequest request{1024, 768, 16, 0, 0, 0, 0, 0};
        ASSERT_GE(Call(RuziruSetMode, 0, &request), 0);
        EXPECT_EQ(request.RefreshWord, c.granted);
        EXPECT_EQ(context_.CurrentModeIndex, c.row);
        EXPECT_EQ(Prop(14, OpGet).output[6], c.granted);
    }
}

struct PositionCase {
    const char* name;
    std::optional<Mode> mode;
    Texts start;
    uint16_t op;
    std::vector<uint32_t> values;
    uint32_t result;
    Words output;
    std::optional<std::string> stored = std::nullopt;  // "Adjust800x600x8x60" after the call
    bool programs = false;
    size_t writes = 0;  // settings writes of the call
};

// A case prints as its name, so the test names stay short and the same in every build.
void PrintTo(const PositionCase& c, std::ostream* os) {
    *os << c.name;
}

const Mode k800x600{800, 600, 8, 60};  // HTotal 1056, HActive 800, HFrontPorch 40, sync 128
const char kAdjustName[] = "Adjust800x600x8x60";

// clang-format off
const PositionCase kPositionCases[] = {
    {"Query", std::nullopt, {}, OpQuery, {}, 1, Output({})},
    {"RangeIsWidestSideWithResultFour", k800x600, {}, OpGetRange, {}, 4,
     Output({U, U, 10, 15, 0, 0})},
    {"RangeBeforeFirstMode", std::nullopt, {}, OpGetRange, {}, 4, Output({U, U, 0, 15, 0, 0})},
    {"SetPastFrontPorch", k800x600, {}, OpSet, {6, 0}, 4, Output({})},
    {"SetPastBlanking", k800x600, {}, OpSet, {Neg(-11), 0}, 4, Output({})},
    {"SetVerticalAbove", k800x600, {}, OpSet, {0, 16}, 4, Output({})},
    {"SetVerticalBelow", k800x600, {}, OpSet, {0, Neg(-16)}, 4, Output({})},
    {"TestSetChangesNothing", k800x600, {}, OpTestSet, {Neg(-10), Neg(-15)}, 1, Output({})},
    {"SetBeforeFirstMode", std::nullopt, {}, OpSet, {0, 0}, 4, Output({})},
    {"TestSetBeforeFirstMode", std::nullopt, {}, OpTestSet, {0, 0}, 4, Output({})},
    {"SetCorner", k800x600, {}, OpSet, {Neg(-10), Neg(-15)}, 1, Output({}), "fff6fff1", true, 1},
    {"SetLeftUp", k800x600, {}, OpSet, {Neg(-3), 1}, 1, Output({}), "fffd0001", true, 1},
    {"SetRightDown", k800x600, {}, OpSet, {2, Neg(-1)}, 1, Output({}), "2ffff", true, 1},
    // The front porch of 2 lines cannot move up by 5: the programming stores what it applied.
    {"SetBeyondFrontPorchIsCorrected", k800x600, {}, OpSet, {Neg(-3), 5}, 1, Output({}),
     "fffd0002", true, 2},
    {"GetNothingStored", k800x600, {}, OpGet, {}, 1, Output({U, U, 0, 0, 0, 0})},
    {"GetSignExtendsHalves", k800x600, {{kAdjustName, "fffd0001"}}, OpGet, {}, 1,
     Output({U, U, Neg(-3), 1, 0, 0}), "fffd0001"},
    {"GetOtherHalves", k800x600, {{kAdjustName, "2ffff"}}, OpGet, {}, 1,
     Output({U, U, 2, Neg(-1), 0, 0}), "2ffff"},
    {"Factory", k800x600, {}, OpGetFactoryDefault, {}, 1, Output({U, U, 0, 0, 0, 0})},
    {"StoreNotOffered", k800x600, {}, OpStoreDefault, {1, 1}, 5, Output({})},
    {"StoredNotOffered", k800x600, {}, OpGetStoredDefault, {}, 5, Output({})},
};
// clang-format on

class PositionProperty : public RefreshPositionTest,
                         public ::testing::WithParamInterface<PositionCase> {};

TEST_P(PositionProperty, AnswersStoresAndReprograms) {
    const PositionCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start(c.mode, c.start));
    const TimingContext before = context_;
    property_support::Answer answer{};
    const auto accesses = Record([&] { answer = Prop(18, c.op, c.values); });
    EXPECT_EQ(answer.result, c.result);
    EXPECT_SAME_SEQUENCE(answer.output, c.output);
    // The adjusted timing is programmed but never kept: the context stays as it was.
    EXPECT_EQ(std::memcmp(&before, &context_, sizeof context_), 0);
    EXPECT_EQ(!accesses.empty(), c.programs);
    EXPECT_EQ(StoredText(kAdjustName), c.stored);
    EXPECT_EQ(WrittenNames().size(), c.writes);
}

INSTANTIATE_TEST_SUITE_P(RefreshPositionProps, PositionProperty,
                         ::testing::ValuesIn(kPositionCases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// The set moves the syncs the board scans at once, and the next mode set of that mode moves
// them the same way; another refresh of the resolution keeps its own position.
TEST_F(RefreshPositionTest, SetMovesTheProgrammedSyncs) {
    ASSERT_NO_FATAL_FAILURE(Start(k800x600));
    const board::DisplayTiming unmoved = board::monitor_report(board()).timing;
    EXPECT_EQ(unmoved.h_sync_start, 840u);
    EXPECT_EQ(unmoved.v_sync_start, 601u);

    ASSERT_EQ(Prop(18, OpSet, {Neg(-10), Neg(-15)}).result, 1u);
    board::DisplayTiming moved = board::monitor_report(board()).timing;
    EXPECT_EQ(moved.h_sync_start, 920u);  // front porch 40 + 10 cells of 8
    EXPECT_EQ(moved.v_sync_start, 616u);
    EXPECT_EQ(moved.h_total, unmoved.h_total);
    EXPECT_EQ(moved.v_total, unmoved.v_total);
    EXPECT_EQ(moved.h_sync_width, unmoved.h_sync_width);

    ASSERT_GE(SetMode(800, 600, 16, 60), 0);
    EXPECT_EQ(board::monitor_report(board()).timing, moved);
    ASSERT_GE(SetMode(800, 600, 16, 72), 0);
    EXPECT_SAME_SEQUENCE(Prop(18, OpGet).output, Output({U, U, 0, 0, 0, 0}));
}

nlohmann::json RunScript(const std::string& script) {
    const auto run = tool_support::RunTool({"--json", "script"}, script);
    EXPECT_EQ(run.status, 0) << run.err;
    return nlohmann::json(run.Lines());
}

TEST(RefreshPositionScript, StoredRefreshIsGrantedToTheNextSet) {
    const nlohmann::json lines =
        RunScript("set 1024x768x16@75\nprop 14 1 0 0 0 0 70\nset 1024x768x16\n");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["request"]["RefreshWord"], 75);
    EXPECT_EQ(lines[1]["result"], 1);
    EXPECT_EQ(lines[2]["row"], 50);
    EXPECT_EQ(lines[2]["request"]["RefreshWord"], 70);
    EXPECT_EQ(lines[2]["monitor"]["frame_hz"], 70.07);
}

TEST(RefreshPositionScript, MovingThePictureMovesTheCrtcSync) {
    const nlohmann::json lines =
        RunScript("set 800x600x8@60\nhardware\nprop 18 1 -10 -15\nhardware\n");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2]["result"], 1);
    const nlohmann::json& before = lines[1]["crtc"];
    const nlohmann::json& after = lines[3]["crtc"];
    EXPECT_EQ(before[0x04], 0x69);  // horizontal sync start in cells: (800 + 40) / 8
    EXPECT_EQ(after[0x04], 0x73);   // (800 + 120) / 8
    EXPECT_EQ(before[0x10], 0x59);  // vertical sync start 601, low byte
    EXPECT_EQ(after[0x10], 0x68);   // 616
    EXPECT_EQ(before[0x00], after[0x00]);
    EXPECT_EQ(before[0x06], after[0x06]);
}

}  // namespace
