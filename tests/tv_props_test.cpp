// The nine TV properties through PropertyCall on the board: each operation's result and answer,
// what it changes in the context, which encoder registers it writes, what it stores, and the
// stored start-up values as the next Initialise or mode set takes them.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "board/tv_encoder.h"
#include "property_support.h"
#include "tool_support.h"

namespace {

using property_support::Neg;
using property_support::Numbers;
using property_support::Output;
using property_support::PropertyTest;
using property_support::Transfers;
using property_support::U;
using property_support::Words;

// The board and mode a case starts from. The TV states store the TV group as both
// "TimingGroup" and "TvTimingGroup", so that only that group's rows are offered.
enum class State {
    // Setting the output or asking for flicker, variant or position answers 2 here, while stored
    // defaults can already be read and written.
    NoMode,       // initialised, no mode set yet
    // Shows the split between context and hardware: brightness, port and contrast can be set and
    // change the context, yet no register is written. Position is refused with 2 instead.
    Monitor,      // 640x480x16 at 60 Hz on the monitor (row 25)
    // With no TV row to match, OpSet and OpTestSet of a TV output both answer 2 and the context
    // stays as it was.
    Monitor1024,  // 1024x768x16 at 60 Hz, which has no TV row (row 49)
    // Without the filter, flicker reads 1 even when 3 is stored, and a set is refused before its
    // range is checked: value 9 answers 2 here, not 4.
    Tv60,         // group 0x04: 640x480 row 24, format 3 (no flicker filter)
    Tv60Second,   // group 0x08: 640x480 row 23, format 2 (flicker filter)
    Tv50,         // group 0x10: 640x480 row 22, format 1
    // Since the row serves both variants there is nothing to choose between: the variant query
    // answers 2 and the value reads 0, although the group in force is 0x08, the second variant's.
    Tv800Both,    // group 0x08: 800x600 row 34, which is in both 60 Hz variants
    // While the override holds, OpSet still answers 1 and updates the context, but the new value
    // is not written to the encoder.
    Override,     // Tv60Second with the TvControl override in force
};

// What Enter needs to reach a State: the group to store, the size to set, and the mode-table row
// that the mode set must land on. A width of 0 means that no mode is set.
struct StateSetup {
    uint8_t group;  // 0: the defaults
    uint32_t width, height;
    uint32_t row;
};

// Also used by the start-up test, which repeats the same mode set after its second Initialise.
StateSetup SetupOf(State state) {
    switch (state) {
        case State::NoMode:
            return {0, 0, 0, RUZIRU_MODE_NONE};
        case State::Monitor:
            return {0, 640, 480, 25};
        case State::Monitor1024:
            return {0, 1024, 768, 49};
        case State::Tv60:
            return {0x04, 640, 480, 24};
        case State::Tv60Second:
            return {0x08, 640, 480, 23};
        case State::Tv50:
            return {0x10, 640, 480, 22};
        case State::Tv800Both:
            return {0x08, 800, 600, 34};
        case State::Override:
            return {0x08, 640, 480, 23};
    }
    // Each enumerator returns above, so only a value outside the enum gets here, and it yields an
    // all-zero setup.
    return {};
}

// Context fields a case changes; every other field must stay as it was.
struct Fields {
    // Holds the group in force. The monitor is 0x03, the 60 Hz variants are 0x04 and 0x08, the 50
    // Hz ones 0x10 and 0x20. Output value 2 adds the monitor's bit 0x02 to the TV group, so from
    // group 0x10 it gives 0x12.
    std::optional<uint8_t> TimingGroupMask = std::nullopt;
    // Remembers the TV group even while the monitor is shown, so a rate or variant set there
    // changes this mask alone. The rate keeps the variant when it goes to 50 Hz, 0x08 becoming
    // 0x20, but going back to 60 Hz from 0x10 gives 0x04.
    std::optional<uint8_t> TvTimingGroupMask = std::nullopt;
    std::optional<uint8_t> Flicker = std::nullopt;
    // The register value is the property value plus 51: 0 gives 51, the default 18 gives 69 and
    // the top value 29 gives 80, seen on the bus as W4=50 in hex. A stored 40 lies below the range
    // and reads back as -11.
    std::optional<uint8_t> Brightness = std::nullopt;
    // Port and contrast share this byte, so a set of one must keep the bits of the other. From the
    // default 0x83, port value 0 gives 0x81 and contrast 0 gives 0x03.
    std::optional<uint8_t> OutputControl = std::nullopt;
    // The position asked for. It runs from -25 to 25 across and from -20 to 20 down; 26 or -21 is
    // answered with 4 and changes nothing.
    std::optional<int32_t> PositionX = std::nullopt;
    std::optional<int32_t> PositionY = std::nullopt;
    // The position the encoder has really been stepped to. It follows PositionX after a normal
    // set, but stays behind under the override, where no step is written.
    std::optional<int32_t> TvAppliedX = std::nullopt;
    std::optional<int32_t> TvAppliedY = std::nullopt;
    // Changes when a set matches the mode anew in another group: 640x480 is row 25 on the monitor,
    // 24 and 23 at 60 Hz, 22 and 21 at 50 Hz.
    std::optional<uint32_t> CurrentModeIndex = std::nullopt;
};

// Writes only the fields that hold a value, so an expected 0 differs from a field that is not
// listed. Callers pass a copy of the context and compare it with the real one afterwards.
void Apply(const Fields& f, TimingContext& c) {
    if (f.TimingGroupMask) c.TimingGroupMask = *f.TimingGroupMask;
    if (f.TvTimingGroupMask) c.TvTimingGroupMask = *f.TvTimingGroupMask;
    if (f.Flicker) c.Tv.Flicker = *f.Flicker;
    if (f.Brightness) c.Tv.Brightness = *f.Brightness;
    if (f.OutputControl) c.Tv.OutputControl = *f.OutputControl;
    if (f.PositionX) c.Tv.PositionX = *f.PositionX;
    if (f.PositionY) c.Tv.PositionY = *f.PositionY;
    if (f.TvAppliedX) c.TvAppliedX = *f.TvAppliedX;
    if (f.TvAppliedY) c.TvAppliedY = *f.TvAppliedY;
    if (f.CurrentModeIndex) c.CurrentModeIndex = *f.CurrentModeIndex;
}

// One property call with everything it may change. The defaults of the last members mean that
// nothing happens: no context field changes, no encoder transfer, no number written. A case
// therefore has to name each effect it expects.
struct TvCase {
    const char* name;
    State state;
    uint32_t number;
    uint16_t op;
    // The words handed to the operation. Negative numbers go in through Neg as unsigned words,
    // which is why brightness -1 counts as a huge value and is answered with 4.
    std::vector<uint32_t> values;
    // In the table 1 goes with an operation that was carried out, 2 with a refusal in the present
    // state, 4 with a value out of range and 5 with an operation the property does not offer.
    // OpGetRange differs: it answers 2 for a range with an upper limit and 1 for the sense mask.
    uint32_t result;
    Words output;
    Fields fields = {};
    bool programs = false;  // the mode is programmed again: only the listed fields are checked
    // An empty list is a strict check that the bus carried no encoder transfer, so it is not the
    // same as nullopt.
    std::optional<Transfers> encoder = Transfers{};  // nullopt: not checked
    // Order counts as well as content. Values are stored in register form and cut to their bits:
    // flicker 6 & 3 is stored as 2, and port 6 & 3 is 2, which becomes port bits 0. Rate and
    // variant write "TvTimingGroup" first, then "TimingGroup" if that holds a TV group: with 0x22
    // and 0x20 stored, rate 60 Hz writes 0x08 and 0x0A, keeping the variant and the bit 0x02.
    Numbers stored = {};                             // numbers written to the settings store
    Numbers start = {};                              // numbers in the store before Initialise
};

// A case prints as its name, so the test names stay short and the same in every build.
void PrintTo(const TvCase& c, std::ostream* os) {
    *os << c.name;
}

// Adds to PropertyTest a way to reach a State. It is the base of both parameterised suites and is
// used directly by the stored position test.
class TvPropertyTest : public PropertyTest {
  protected:
    // Brings the board to the given state with the start numbers already in the store. The ASSERTs
    // leave only this function when they fail, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the test too.
    void Enter(State state, const Numbers& start) {
        const StateSetup setup = SetupOf(state);
        board::BoardOptions options;
        if (setup.group != 0)
            options.numbers = {{"TimingGroup", setup.group}, {"TvTimingGroup", setup.group}};
        // The numbers have to be in the options before MakeInitialised, because Initialise is what
        // reads them into the context.
        options.numbers.insert(options.numbers.end(), start.begin(), start.end());
        MakeInitialised(options);
        if (setup.width != 0) {
            ASSERT_GE(SetMode(setup.width, setup.height, 16, 0), 0);
        }
        // Pins the row, so a change in the mode table fails here and not as a puzzling difference
        // later. For NoMode the row is RUZIRU_MODE_NONE.
        ASSERT_EQ(context()->CurrentModeIndex, setup.row);
        // Comes after the mode set, so the mode itself was programmed without the override and
        // only the call under test meets it.
        if (state == State::Override) {
            ASSERT_EQ(TvOverride(1), 1);
        }
    }
};

class TvProperties : public TvPropertyTest, public ::testing::WithParamInterface<TvCase> {};

// clang-format off
const TvCase kTvCases[] = {
    // PropTvOutput (3)
    {"OutputQuery", State::NoMode, 3, OpQuery, {}, 1, Output({})},
    {"OutputGetMonitor", State::Monitor, 3, OpGet, {}, 1, Output({0})},
    {"OutputGetTv", State::Tv60, 3, OpGet, {}, 1, Output({1})},
    {"OutputSetTvRematches", State::Monitor, 3, OpSet, {1}, 1, Output({}),
     {.TimingGroupMask = 0x04, .CurrentModeIndex = 24}, true, std::nullopt},
    {"OutputSetMonitorRematches", State::Tv60, 3, OpSet, {0}, 1, Output({}),
     {.TimingGroupMask = 0x03, .CurrentModeIndex = 25}, true, std::nullopt},
    {"OutputSetTvWithSecondNotValidated", State::Tv50, 3, OpSet, {2}, 1, Output({}),
     {.TimingGroupMask = 0x12, .CurrentModeIndex = 22}, true, std::nullopt},
    {"OutputSetTvRefusedForMonitorOnlyMode", State::Monitor1024, 3, OpSet, {1}, 2, Output({})},
    {"OutputTestSetRefusedForMonitorOnlyMode", State::Monitor1024, 3, OpTestSet, {1}, 2,
     Output({})},
    {"OutputTestSetChangesNothing", State::Monitor, 3, OpTestSet, {1}, 1, Output({})},
    {"OutputSetBeforeFirstModeIsRefused", State::NoMode, 3, OpSet, {1}, 2, Output({})},
    {"OutputSetOutOfRange", State::Monitor, 3, OpSet, {3}, 4, Output({})},
    {"OutputRange", State::Monitor, 3, OpGetRange, {}, 2, Output({3})},
    {"OutputStoreMonitor", State::Monitor, 3, OpStoreDefault, {0}, 1, Output({}), {}, false,
     Transfers{}, {{"TimingGroup", 3}}},
    {"OutputStoreTv", State::Monitor, 3, OpStoreDefault, {1}, 1, Output({}), {}, false,
     Transfers{}, {{"TimingGroup", 0x20}}, {{"TvTimingGroup", 0x22}}},
    {"OutputStoreTvWithSecond", State::Monitor, 3, OpStoreDefault, {2}, 1, Output({}), {}, false,
     Transfers{}, {{"TimingGroup", 6}}},
    {"OutputStoreOutOfRange", State::Monitor, 3, OpStoreDefault, {3}, 4, Output({})},
    {"OutputStoredNone", State::Monitor, 3, OpGetStoredDefault, {}, 1, Output({0})},
    {"OutputStoredTvWithSecond", State::NoMode, 3, OpGetStoredDefault, {}, 1, Output({2}), {},
     false, Transfers{}, {}, {{"TimingGroup", 0x12}}},
    {"OutputFactory", State::Tv60, 3, OpGetFactoryDefault, {}, 1, Output({0})},

    // PropTvFlicker (4)
    {"FlickerQueryFiltered", State::Tv60Second, 4, OpQuery, {}, 1, Output({})},
    {"FlickerQueryUnfiltered", State::Tv60, 4, OpQuery, {}, 2, Output({})},
    {"FlickerQueryNoMode", State::NoMode, 4, OpQuery, {}, 2, Output({})},
    {"FlickerSetWritesRegister1", State::Tv60Second, 4, OpSet, {3}, 1, Output({}),
     {.Flicker = 3}, false, Transfers{"W1=03"}},
    {"FlickerSetOutOfRange", State::Tv60Second, 4, OpSet, {4}, 4, Output({})},
    {"FlickerSetUnfilteredBeforeRange", State::Tv60, 4, OpSet, {9}, 2, Output({})},
    {"FlickerSetUnderOverride", State::Override, 4, OpSet, {2}, 1, Output({}), {.Flicker = 2}},
    {"FlickerTestSet", State::Tv60Second, 4, OpTestSet, {0}, 1, Output({})},
    {"FlickerGetFiltered", State::Tv60Second, 4, OpGet, {}, 1, Output({3}), {}, false,
     Transfers{}, {}, {{"TvFlickerFilter", 3}}},
    {"FlickerGetUnfilteredIsOne", State::Tv60, 4, OpGet, {}, 1, Output({1}), {}, false,
     Transfers{}, {}, {{"TvFlickerFilter", 3}}},
    {"FlickerRange", State::Tv60, 4, OpGetRange, {}, 2, Output({3})},
    {"FlickerStoreKeepsTwoBits", State::Monitor, 4, OpStoreDefault, {6}, 1, Output({}), {}, false,
     Transfers{}, {{"TvFlickerFilter", 2}}},
    {"FlickerStoredNone", State::Monitor, 4, OpGetStoredDefault, {}, 1, Output({1})},
    {"FlickerFactory", State::Monitor, 4, OpGetFactoryDefault, {}, 1, Output({1})},

    // PropTvRate (5)
    {"RateQueryMonitor", State::Monitor, 5, OpQuery, {}, 2, Output({})},
    {"RateQueryTv", State::Tv60, 5, OpQuery, {}, 1, Output({})},
    {"RateSetFiftyKeepsSecondVariant", State::Tv60Second, 5, OpSet, {2}, 1, Output({}),
     {.TimingGroupMask = 0x20, .TvTimingGroupMask = 0x20, .CurrentModeIndex = 21}, true,
     std::nullopt},
    {"RateSetSixtyKeepsFirstVariant", State::Tv50, 5, OpSet, {1}, 1, Output({}),
     {.TimingGroupMask = 0x04, .TvTimingGroupMask = 0x04, .CurrentModeIndex = 24}, true,
     std::nullopt},
    {"RateSetZeroIsFifty", State::Tv60, 5, OpSet, {0}, 1, Output({}),
     {.TimingGroupMask = 0x10, .TvTimingGroupMask = 0x10, .CurrentModeIndex = 22}, true,
     std::nullopt},
    {"RateSetOnMonitorOnlyChangesTvGroup", State::Monitor, 5, OpSet, {2}, 1, Output({}),
     {.TvTimingGroupMask = 0x10}},
    {"RateSetOutOfRange", State::Tv60, 5, OpSet, {3}, 4, Output({})},
    {"RateTestSet", State::Tv60, 5, OpTestSet, {2}, 1, Output({})},
    {"RateGetSixty", State::Tv60Second, 5, OpGet, {}, 1, Output({1})},
    {"RateGetFifty", State::Tv50, 5, OpGet, {}, 1, Output({2})},
    {"RateRange", State::Tv60, 5, OpGetRange, {}, 2, Output({3})},
    {"RateStoreFifty", State::Monitor, 5, OpStoreDefault, {2}, 1, Output({}), {}, false,
     Transfers{}, {{"TvTimingGroup", 0x10}}},
    {"RateStoreFollowsStoredTvOutput", State::NoMode, 5, OpStoreDefault, {1}, 1, Output({}), {},
     false, Transfers{}, {{"TvTimingGroup", 0x08}, {"TimingGroup", 0x0A}},
     {{"TimingGroup", 0x22}, {"TvTimingGroup", 0x20}}},
    {"RateStoredNone", State::Monitor, 5, OpGetStoredDefault, {}, 1, Output({1})},
    {"RateStoredFifty", State::Monitor, 5, OpGetStoredDefault, {}, 1, Output({2}), {}, false,
     Transfers{}, {}, {{"TvTimingGroup", 0x20}}},
    {"RateFactory", State::Monitor, 5, OpGetFactoryDefault, {}, 1, Output({1})},

    // PropTvPort (6): values 0, 1, 2, 3 are the port bits 1, 2, 0, 3
    {"PortQueryMonitor", State::Monitor, 6, OpQuery, {}, 2, Output({})},
    {"PortQueryTv", State::Tv60, 6, OpQuery, {}, 1, Output({})},
    {"PortSetWritesRegister8", State::Tv60, 6, OpSet, {0}, 1, Output({}),
     {.OutputControl = 0x81}, false, Transfers{"W8=81"}},
    {"PortSetTwoIsBitsZero", State::Tv60, 6, OpSet, {2}, 1, Output({}), {.OutputControl = 0x80},
     false, Transfers{"W8=80"}},
    {"PortSetOnMonitorNoWrite", State::Monitor, 6, OpSet, {1}, 1, Output({}),
     {.OutputControl = 0x82}},
    {"PortSetOutOfRange", State::Tv60, 6, OpSet, {4}, 4, Output({})},
    {"PortGetDefault", State::Tv60, 6, OpGet, {}, 1, Output({3})},
    {"PortGetBitsOne", State::Tv60, 6, OpGet, {}, 1, Output({0}), {}, false, Transfers{}, {},
     {{"TvOutputPort", 1}}},
    {"PortGetBitsZero", State::Tv60, 6, OpGet, {}, 1, Output({2}), {}, false, Transfers{}, {},
     {{"TvOutputPort", 0}}},
    {"PortRange", State::Tv60, 6, OpGetRange, {}, 2, Output({3})},
    {"PortStoreAsBits", State::Monitor, 6, OpStoreDefault, {0}, 1, Output({}), {}, false,
     Transfers{}, {{"TvOutputPort", 1}}},
    {"PortStoreTakesTwoBits", State::Monitor, 6, OpStoreDefault, {6}, 1, Output({}), {}, false,
     Transfers{}, {{"TvOutputPort", 0}}},
    {"PortStoredNone", State::Monitor, 6, OpGetStoredDefault, {}, 1, Output({3})},
    {"PortStoredBitsTwo", State::Monitor, 6, OpGetStoredDefault, {}, 1, Output({1}), {}, false,
     Transfers{}, {}, {{"TvOutputPort", 2}}},
    {"PortFactory", State::Monitor, 6, OpGetFactoryDefault, {}, 1, Output({3})},

    // PropTvSense (7)
    {"SenseQuery", State::Monitor, 7, OpQuery, {}, 1, Output({})},
    {"SenseGetBothLoads", State::Monitor, 7, OpGet, {}, 1, Output({3}), {}, false, std::nullopt},
    {"SenseRangeIsTheMask", State::Monitor, 7, OpGetRange, {}, 1, Output({3})},
    {"SenseSetNotOffered", State::Tv60, 7, OpSet, {1}, 5, Output({})},
    {"SenseStoreNotOffered", State::Tv60, 7, OpStoreDefault, {1}, 5, Output({})},

    // PropTvBrightness (8)
    {"BrightnessQueryMonitor", State::Monitor, 8, OpQuery, {}, 2, Output({})},
    {"BrightnessQueryTv", State::Tv60, 8, OpQuery, {}, 1, Output({})},
    {"BrightnessSetWritesRegister4", State::Tv60, 8, OpSet, {29}, 1, Output({}),
     {.Brightness = 80}, false, Transfers{"W4=50"}},
    {"BrightnessSetOutOfRange", State::Tv60, 8, OpSet, {30}, 4, Output({})},
    {"BrightnessSetNegativeIsLarge", State::Tv60, 8, OpSet, {Neg(-1)}, 4, Output({})},
    {"BrightnessSetOnMonitorNoWrite", State::Monitor, 8, OpSet, {0}, 1, Output({}),
     {.Brightness = 51}},
    {"BrightnessSetUnderOverride", State::Override, 8, OpSet, {5}, 1, Output({}),
     {.Brightness = 56}},
    {"BrightnessTestSet", State::Tv60, 8, OpTestSet, {29}, 1, Output({})},
    {"BrightnessGetDefault", State::Monitor, 8, OpGet, {}, 1, Output({18})},
    {"BrightnessGetBelowRange", State::Monitor, 8, OpGet, {}, 1, Output({Neg(-11)}), {}, false,
     Transfers{}, {}, {{"TvBrightness", 40}}},
    {"BrightnessRange", State::Monitor, 8, OpGetRange, {}, 2, Output({29})},
    {"BrightnessStore", State::Monitor, 8, OpStoreDefault, {20}, 1, Output({}), {}, false,
     Transfers{}, {{"TvBrightness", 71}}},
    {"BrightnessStoreOutOfRange", State::Monitor, 8, OpStoreDefault, {30}, 4, Output({})},
    {"BrightnessStoredNone", State::Monitor, 8, OpGetStoredDefault, {}, 1, Output({18})},
    {"BrightnessStored", State::Monitor, 8, OpGetStoredDefault, {}, 1, Output({20}), {}, false,
     Transfers{}, {}, {{"TvBrightness", 71}}},
    {"BrightnessFactory", State::Monitor, 8, OpGetFactoryDefault, {}, 1, Output({18})},

    // PropTvVariant (9)
    {"VariantQueryTv", State::Tv60, 9, OpQuery, {}, 1, Output({})},
    {"VariantQueryBothVariantsRow", State::Tv800Both, 9, OpQuery, {}, 2, Output({})},
    {"VariantQueryNoMode", State::NoMode, 9, OpQuery, {}, 2, Output({})},
    {"VariantSetAnyNonZeroIsSecond", State::Tv50, 9, OpSet, {7}, 1, Output({}),
     {.TimingGroupMask = 0x20, .TvTimingGroupMask = 0x20, .CurrentModeIndex = 21}, true,
     std::nullopt},
    {"VariantSetFirst", State::Tv60Second, 9, OpSet, {0}, 1, Output({}),
     {.TimingGroupMask = 0x04, .TvTimingGroupMask = 0x04, .CurrentModeIndex = 24}, true,
     std::nullopt},
    {"VariantSetOnMonitorOnlyChangesTvGroup", State::Monitor, 9, OpSet, {1}, 1, Output({}),
     {.TvTimingGroupMask = 0x08}},
    {"VariantTestSetUnchecked", State::NoMode, 9, OpTestSet, {99}, 1, Output({})},
    {"VariantGetSecond", State::Tv60Second, 9, OpGet, {}, 1, Output({1})},
    {"VariantGetBothVariantsRowIsZero", State::Tv800Both, 9, OpGet, {}, 1, Output({0})},
    {"VariantRange", State::Tv60, 9, OpGetRange, {}, 2, Output({1})},
    {"VariantStoreSecond", State::Monitor, 9, OpStoreDefault, {1}, 1, Output({}), {}, false,
     Transfers{}, {{"TvTimingGroup", 0x08}}},
    {"VariantStoreFollowsStoredTvOutput", State::NoMode, 9, OpStoreDefault, {0}, 1, Output({}),
     {}, false, Transfers{}, {{"TvTimingGroup", 0x04}, {"TimingGroup", 0x04}},
     {{"TimingGroup", 0x08}, {"TvTimingGroup", 0x08}}},
    {"VariantStoredSecond", State::Monitor, 9, OpGetStoredDefault, {}, 1, Output({1}), {}, false,
     Transfers{}, {}, {{"TvTimingGroup", 0x20}}},
    {"VariantFactory", State::Monitor, 9, OpGetFactoryDefault, {}, 1, Output({0})},

    // PropTvPosition (10): answers from byte 8
    {"PositionQueryMonitor", State::Monitor, 10, OpQuery, {}, 2, Output({})},
    {"PositionGetMonitor", State::Monitor, 10, OpGet, {}, 2, Output({})},
    {"PositionSetMonitor", State::Monitor, 10, OpSet, {1, 1}, 2, Output({})},
    {"PositionQueryNoMode", State::NoMode, 10, OpQuery, {}, 2, Output({})},
    {"PositionQueryTv", State::Tv60, 10, OpQuery, {}, 1, Output({})},
    {"PositionSetSteps", State::Tv60, 10, OpSet, {3, Neg(-2)}, 1, Output({}),
     {.PositionX = 3, .PositionY = -2, .TvAppliedX = 3, .TvAppliedY = -2}, false,
     Transfers{"W5=0f", "W5=fa", "W5=0f", "W5=0f", "W5=fa", "W5=0f", "W5=0f", "W5=fb", "W5=0f"}},
    {"PositionSetCorner", State::Tv60, 10, OpSet, {Neg(-25), Neg(-20)}, 1, Output({}),
     {.PositionX = -25, .PositionY = -20, .TvAppliedX = -25, .TvAppliedY = -20}, false, std::nullopt},
    {"PositionSetHorizontalOutOfRange", State::Tv60, 10, OpSet, {26, 0}, 4, Output({})},
    {"PositionSetVerticalOutOfRange", State::Tv60, 10, OpSet, {0, Neg(-21)}, 4, Output({})},
    {"PositionSetUnderOverride", State::Override, 10, OpSet, {2, 2}, 1, Output({}),
     {.PositionX = 2, .PositionY = 2}},
    {"PositionTestSet", State::Tv60, 10, OpTestSet, {5, 5}, 1, Output({})},
    {"PositionGetAfterSet", State::Tv60, 10, OpGet, {}, 1, Output({U, U, 0, 0, 0, 0})},
    {"PositionRange", State::Tv60, 10, OpGetRange, {}, 2, Output({U, U, 25, 20, 0, 0})},
    {"PositionStoreOutOfRange", State::Tv60, 10, OpStoreDefault, {0, 21}, 4, Output({})},
    {"PositionStoredNone", State::Tv60, 10, OpGetStoredDefault, {}, 1, Output({U, U, 0, 0, 0, 0})},
    {"PositionFactory", State::Tv60, 10, OpGetFactoryDefault, {}, 1, Output({U, U, 0, 0, 0, 0})},

    // PropTvContrast (11)
    {"ContrastQueryMonitor", State::Monitor, 11, OpQuery, {}, 2, Output({})},
    {"ContrastQueryTv", State::Tv60, 11, OpQuery, {}, 1, Output({})},
    {"ContrastSetOffWritesRegister8", State::Tv60, 11, OpSet, {0}, 1, Output({}),
     {.OutputControl = 0x03}, false, Transfers{"W8=03"}},
    {"ContrastSetOutOfRange", State::Tv60, 11, OpSet, {2}, 4, Output({})},
    {"ContrastSetOnMonitorNoWrite", State::Monitor, 11, OpSet, {0}, 1, Output({}),
     {.OutputControl = 0x03}},
    {"ContrastTestSet", State::Tv60, 11, OpTestSet, {0}, 1, Output({})},
    {"ContrastGet", State::Tv60, 11, OpGet, {}, 1, Output({1})},
    {"ContrastGetOff", State::Tv60, 11, OpGet, {}, 1, Output({0}), {}, false, Transfers{}, {},
     {{"TvContrast", 0}}},
    {"ContrastRange", State::Tv60, 11, OpGetRange, {}, 2, Output({1})},
    {"ContrastStoreTakesBitZero", State::Monitor, 11, OpStoreDefault, {3}, 1, Output({}), {},
     false, Transfers{}, {{"TvContrast", 1}}},
    {"ContrastStoredNone", State::Monitor, 11, OpGetStoredDefault, {}, 1, Output({1})},
    {"ContrastFactory", State::Monitor, 11, OpGetFactoryDefault, {}, 1, Output({1})},
};
// clang-format on

TEST_P(TvProperties, AnswerChangesWritesAndStores) {
    const TvCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Enter(c.state, c.start));
    // Copied after Enter and before the call, so everything the setup did is part of the
    // expectation and only the call's own changes remain to be listed.
    TimingContext expected = context_;
    Apply(c.fields, expected);
    // Drops the requests made by Enter, so that WrittenNames reports only what the property call
    // stores.
    board().miniport().clear_requests();

    property_support::Answer answer{};
    // The call runs once, inside the recording, and hands its answer out through the captured
    // variable.
    const Transfers transfers = EncoderTransfers([&] { answer = Prop(c.number, c.op, c.values); });

    EXPECT_EQ(answer.result, c.result);
    EXPECT_SAME_SEQUENCE(answer.output, c.output);
    if (c.programs) {
        // A mode set changes more fields than a case lists, so the check turns round: the listed
        // values are laid over a copy of the real context, and the copy stays equal only if the
        // context held them already.
        TimingContext checked = context_;
        Apply(c.fields, checked);
        EXPECT_EQ(std::memcmp(&checked, &context_, sizeof context_), 0) << "a listed field differs";
    } else {
        // Comparing all the bytes also catches fields that no case names, including fields added
        // to the context later.
        EXPECT_EQ(std::memcmp(&expected, &context_, sizeof context_), 0)
            << "context fields changed beyond the expected ones";
    }
    // Position 3, -2 is a good example of a full list. Each step is idle 0f, lines low, idle 0f.
    // The first two steps move X and Y together with fa, the third moves X alone with fb, which
    // makes nine writes to register 5.
    if (c.encoder) {
        EXPECT_SAME_SEQUENCE(transfers, *c.encoder);
    }

    // The names are gathered so that the list of writes can be compared as a whole. With nothing
    // in c.stored, any write to the store fails the case.
    std::vector<std::string> names;
    for (const auto& [name, value] : c.stored) {
        names.push_back(name);
        EXPECT_EQ(store().number(name), value) << name;
    }
    EXPECT_SAME_SEQUENCE(WrittenNames(), names);
}

// The case name becomes part of the test name, so GoogleTest needs it to be unique in the table
// and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(TvProps, TvProperties, ::testing::ValuesIn(kTvCases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// A value stored through OpStoreDefault and what the next start makes of it. The state matters:
// flicker uses Tv60Second because a mode without the filter would read 1 whatever is stored.
struct StartUpCase {
    const char* name;
    State state;
    uint32_t number;
    uint32_t value;
    uint32_t answer;  // of OpGetStoredDefault, and of OpGet once the mode is set again
    // Given in context form, not as the property value: brightness 7 is expected as 7 + 51 = 58
    // and port 2 as 0x80. Output 1 on the monitor expects group 0x04 and so row 24 in place of 25.
    Fields fields;    // after the next Initialise and mode set
};

// A case prints as its name, so the test names stay short and the same in every build.
void PrintTo(const StartUpCase& c, std::ostream* os) {
    *os << c.name;
}

// clang-format off
const StartUpCase kStartUpCases[] = {
    {"Flicker", State::Tv60Second, 4, 2, 2, {.Flicker = 2}},
    {"Brightness", State::Tv60, 8, 7, 7, {.Brightness = 58}},
    {"PortZero", State::Tv60, 6, 0, 0, {.OutputControl = 0x81}},
    {"PortOne", State::Tv60, 6, 1, 1, {.OutputControl = 0x82}},
    {"PortTwo", State::Tv60, 6, 2, 2, {.OutputControl = 0x80}},
    {"PortThree", State::Tv60, 6, 3, 3, {.OutputControl = 0x83}},
    {"ContrastOff", State::Tv60, 11, 0, 0, {.OutputControl = 0x03}},
    {"OutputTv", State::Monitor, 3, 1, 1, {.TimingGroupMask = 0x04, .CurrentModeIndex = 24}},
    {"OutputMonitor", State::Tv60, 3, 0, 0, {.TimingGroupMask = 0x03, .CurrentModeIndex = 25}},
    {"RateFifty", State::Tv60, 5, 2, 2,
     {.TimingGroupMask = 0x10, .TvTimingGroupMask = 0x10, .CurrentModeIndex = 22}},
    {"VariantSecond", State::Tv60, 9, 1, 1,
     {.TimingGroupMask = 0x08, .TvTimingGroupMask = 0x08, .CurrentModeIndex = 23}},
};
// clang-format on

class TvStartUp : public TvPropertyTest, public ::testing::WithParamInterface<StartUpCase> {};

// Storing changes nothing now; Initialise again on the same settings store, and the mode set
// after it, take the value.
TEST_P(TvStartUp, StoredValueIsTakenByTheNextInitialise) {
    const StartUpCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Enter(c.state, {}));
    const StateSetup setup = SetupOf(c.state);
    // Serves twice: to show that storing leaves the context alone, and as the base for the values
    // expected after the restart.
    const TimingContext before = context_;
    ASSERT_EQ(Prop(c.number, OpStoreDefault, {c.value}).result, 1u);
    EXPECT_EQ(std::memcmp(&before, &context_, sizeof context_), 0);

    ASSERT_EQ(Initialise(), RuziruInitialised);
    // Taken between Initialise and the mode set, so that the check of the settings bytes below
    // sees what Initialise loaded and nothing the mode set did.
    const TimingContext initialised = context_;
    // The same size is asked for as before, so a different row can only come from the stored
    // group. The mode also has to be set before OpGet, as some values depend on it.
    ASSERT_GE(SetMode(setup.width, setup.height, 16, 0), 0);
    EXPECT_EQ(Prop(c.number, OpGetStoredDefault).output[0], c.answer);
    EXPECT_EQ(Prop(c.number, OpGet).output[0], c.answer);
    // Only the masks, the row and four settings bytes are compared, because other parts of the
    // context may rightly differ after a second Initialise.
    TimingContext expected = before;
    Apply(c.fields, expected);
    EXPECT_EQ(context_.TimingGroupMask, expected.TimingGroupMask);
    EXPECT_EQ(context_.TvTimingGroupMask, expected.TvTimingGroupMask);
    EXPECT_EQ(context_.CurrentModeIndex, expected.CurrentModeIndex);
    // Reads four bytes starting at Flicker, which relies on the four one-byte fields lying next to
    // each other in that order. A field put between them would break this check.
    EXPECT_EQ(std::memcmp(&initialised.Tv.Flicker, &expected.Tv.Flicker, 4), 0)
        << "Flicker, Register2, Brightness and OutputControl as Initialise loads them";
}

INSTANTIATE_TEST_SUITE_P(TvProps, TvStartUp, ::testing::ValuesIn(kStartUpCases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// The "TvPos" text of a resolution: the vertical half in bits 16 to 31, the horizontal in 0 to
// 15, and the next mode set of that resolution steps the picture there.
TEST_F(TvPropertyTest, StoredPositionIsTakenByTheNextModeSet) {
    struct Case {
        int32_t x, y;
        const char* text;
    };
    // Each half is a 16-bit two's complement number and the text has no leading zeros. For 3, -2
    // the halves are fffe and 0003. For -25, 20 they are 14 and ffe7, which gives "14ffe7", and
    // for -1, 0 the upper half is 0 and vanishes.
    for (const Case& c : {Case{-1, 0, "ffff"}, Case{0, -1, "ffff0000"}, Case{3, -2, "fffe0003"},
                          Case{-25, 20, "14ffe7"}}) {
        SCOPED_TRACE(c.text);
        ASSERT_NO_FATAL_FAILURE(Enter(State::Tv60, {}));
        const TimingContext before = context_;
        // Neg is used for positive values too; it only turns the signed number into the word the
        // call takes.
        EXPECT_EQ(Prop(10, OpStoreDefault, {Neg(c.x), Neg(c.y)}).result, 1u);
        // The name ends in x8 although the mode is set with 16 bits, so the key does not follow
        // the depth in use.
        EXPECT_EQ(StoredText("TvPos640x480x8"), c.text);
        EXPECT_EQ(std::memcmp(&before, &context_, sizeof context_), 0);
        // The first two words keep the marker U because the answer starts at byte 8; the position
        // follows, then two zero words.
        EXPECT_SAME_SEQUENCE(Prop(10, OpGetStoredDefault).output,
                             Output({U, U, Neg(c.x), Neg(c.y), 0, 0}));

        // Another depth and refresh of the resolution share the position.
        ASSERT_GE(SetMode(640, 480, 32, 0), 0);
        EXPECT_EQ(context_.Tv.PositionX, c.x);
        EXPECT_EQ(context_.Tv.PositionY, c.y);
        // The board's encoder counts falling lines on its own, so this shows that the steps were
        // really sent and not just noted in the context.
        EXPECT_EQ(board().encoder().position_x(), c.x);
        EXPECT_EQ(board().encoder().position_y(), c.y);
        EXPECT_SAME_SEQUENCE(Prop(10, OpGet).output, Output({U, U, Neg(c.x), Neg(c.y), 0, 0}));
    }
}

// A family or variant change while a TV mode is shown programs the mode again in the new
// group: the TV frame changes, the resolution stays.
TEST(TvPropsScript, FamilyChangeRematchesTheTvMode) {
    // The stored group 4 makes the first mode set pick the TV row at once. Each script command
    // gives one JSON line, so the index into lines is the position of the command: 0 is the mode
    // set, 1, 3 and 5 are property calls, 2 and 4 are context dumps.
    const auto run = tool_support::RunTool(
        {"--json", "--number", "TimingGroup=4", "script"},
        "set 640x480x16@60\nprop 5 1 2\ncontext\nprop 9 1 1\ncontext\nprop 5 2\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = run.Lines();
    // Has to stop the test, since the lines are indexed up to 5 below.
    ASSERT_EQ(lines.size(), 6u) << run.out;
    EXPECT_EQ(lines[0]["row"], 24);
    EXPECT_EQ(lines[0]["monitor"]["total"][1], 600);
    EXPECT_EQ(lines[1]["result"], 1);
    EXPECT_EQ(lines[2]["CurrentModeIndex"], 22);
    // The rate goes from 60 to 50 Hz within the first variant, so 0x04 becomes 0x10 and row 24
    // becomes row 22, which has format 1.
    EXPECT_EQ(lines[2]["TimingGroupMask"], 0x10);
    EXPECT_EQ(lines[2]["TvTimingGroupMask"], 0x10);
    EXPECT_EQ(lines[2]["CurrentRequest"]["Width"], 640);
    // The request in the context is rewritten as well: the script asked for 60 Hz, and after the
    // family change it says 50.
    EXPECT_EQ(lines[2]["CurrentRequest"]["RefreshWord"], 50);
    EXPECT_EQ(lines[2]["Tv"]["FormatCode"], 1);
    EXPECT_EQ(lines[3]["result"], 1);
    // The second variant of the same family turns 0x10 into 0x20, which is row 21 with format 4.
    EXPECT_EQ(lines[4]["CurrentModeIndex"], 21);
    EXPECT_EQ(lines[4]["Tv"]["FormatCode"], 4);
    // The rate still reads 2, meaning 50 Hz, because a change of variant stays within the family.
    EXPECT_EQ(lines[5]["output"][0], 2);
}

}  // namespace
