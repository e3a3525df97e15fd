// The control operations of the hardware tuning items and their two tables: the bus items'
// read-modify-write of window register 0x101000, and the memory timing rows applied to the
// memory timing register, the memory clock and the attribute mask.
#include <cstring>

#include "board/register_window.h"
#include "fixture.h"
#include "hw_support.h"
#include "props/memory_timing_rows.h"
#include "props/tuning_controls.h"
#include "props/tuning_items.h"

namespace {

using testing_support::Shape;
using testing_support::WindowOp;
using testing_support::WindowOps;

using Control = uint32_t (*)(TimingContext*, uint32_t, uint32_t*);

// The port accesses that open a bus item's set, in the form Shape gives, with hexadecimal numbers.
// CRTC register 0x11 is read and written back as 0c, with its bit 7, the VGA write protection,
// clear; then 57 goes to sequencer register 6.
const std::vector<std::string> kUnlock = {"out8 3d4 11", "in8 3d5",    "out8 3d4 11",
                                          "out8 3d5 c",  "out8 3c4 6", "out8 3c5 57"};

class TuningControls : public testing_support::BoardTest {
  protected:
    // Every test starts on a board that has been through Initialise, so context() is filled in
    // before a control is called.
    void SetUp() override { MakeInitialised(); }
    // The index is process-wide: leave it as the library was loaded for the other tests.
    void TearDown() override {
        ruziru::CurrentFastRamIndex = 0;
        BoardTest::TearDown();
    }
    board::RegisterWindow& window() { return board().window(); }
};

// One set followed by one get: before is the register's content ahead of the set, after is what
// the set must leave there.
struct BusCase {
    const char* name;
    Control control;
    uint32_t value;
    uint32_t before;
    uint32_t after;
    uint32_t reported;  // by a get afterwards
};

// A case prints as its name, so the test names stay short and the same in every build.
void PrintTo(const BusCase& c, std::ostream* os) {
    *os << c.name;
}

class BusTuning : public TuningControls, public ::testing::WithParamInterface<BusCase> {};

// An enabled feature has its bit clear: sideband is bit 10 and 2x mode bit 9, while bit 11 is set
// either way. For example, sideband on turns 0x600 into 0x200 by clearing bit 10, then into 0xA00
// by setting bit 11; bit 9 is kept.
TEST_P(BusTuning, SetsItsBitAndBit11AndReadsItBack) {
    const BusCase& c = GetParam();
    // The starting value is put in place before Record begins, so it does not appear among the
    // recorded accesses.
    window().firmware_write(0x101000, c.before);
    uint32_t value = c.value;
    uint32_t result = 0;
    auto set = Record([&] { result = c.control(context(), 1, &value); });
    EXPECT_EQ(result, 1u);
    // The next line takes the first six accesses by iterator, which is only valid if there are
    // that many.
    ASSERT_GE(set.size(), kUnlock.size());
    EXPECT_SAME_SEQUENCE(Shape({set.begin(), set.begin() + 6}), kUnlock);
    EXPECT_SAME_SEQUENCE(WindowOps(set), (std::vector<WindowOp>{{false, 0x101000, c.before},
                                                                {true, 0x101000, c.after}}));

    // A filler that no case expects, so a get that returned 1 without storing a value would be
    // noticed.
    uint32_t reported = 0xCDCDCDCD;
    auto get = Record([&] { result = c.control(context(), 0, &reported); });
    EXPECT_EQ(result, 1u);
    EXPECT_EQ(reported, c.reported);
    EXPECT_SAME_SEQUENCE(WindowOps(get), (std::vector<WindowOp>{{false, 0x101000, c.after}}));
}

// The starting values of all ones and all zeros show that no other bit is disturbed. The value 7
// reads back as 1, because the register holds just one bit for it.
INSTANTIATE_TEST_SUITE_P(
    TuningControls, BusTuning,
    ::testing::Values(BusCase{"SidebandOn", ruziru::TuneAgpSideband, 1, 0xFFFFFFFF, 0xFFFFFBFF, 1},
                      BusCase{"SidebandOff", ruziru::TuneAgpSideband, 0, 0x00000000, 0x00000C00, 0},
                      BusCase{"SidebandAnyNonZeroIsOn", ruziru::TuneAgpSideband, 7, 0x00000600,
                              0x00000A00, 1},
                      BusCase{"TwoXOn", ruziru::TuneAgp2xMode, 1, 0xFFFFFFFF, 0xFFFFFDFF, 1},
                      BusCase{"TwoXOff", ruziru::TuneAgp2xMode, 0, 0x00000401, 0x00000E01, 0}),
    [](const auto& case_info) { return case_info.param.name; });

TEST_F(TuningControls, NullValueIsRefusedWithoutAccess) {
    for (Control control : {ruziru::TuneAgpSideband, ruziru::TuneAgp2xMode, ruziru::TuneFastRam}) {
        for (uint32_t set : {0u, 1u}) {
            // Starts at 2, which is neither answer of a set, so the 0 below must come from the
            // control.
            uint32_t result = 2;
            auto accesses = Record([&] { result = control(context(), set, nullptr); });
            EXPECT_EQ(result, 0u);
            EXPECT_TRUE(accesses.empty());
        }
    }
}

// After Initialise the context has no memory timing rows. A set is then refused, and a get still
// stores 0 in place of the filler.
TEST_F(TuningControls, FastRamWithoutRowsChangesNothing) {
    const uint8_t mask = context()->AttributeMask;
    uint32_t index = 2;
    uint32_t result = 2;
    auto accesses = Record([&] { result = ruziru::TuneFastRam(context(), 1, &index); });
    EXPECT_EQ(result, 0u);
    EXPECT_TRUE(WindowOps(accesses).empty());
    EXPECT_EQ(context()->AttributeMask, mask);
    uint32_t reported = 0xCDCDCDCD;
    EXPECT_EQ(ruziru::TuneFastRam(context(), 0, &reported), 0u);
    EXPECT_EQ(reported, 0u);
}

// A row writes the memory timing register, then the memory clock, and sets bit 6 of the
// attribute mask as the row has it; an index past the rows changes nothing.
TEST_F(TuningControls, FastRamAppliesARow) {
    context()->MemoryTimingRows = ruziru::MemoryTimingGroup2;
    context()->MemoryTimingCount = ruziru::kMemoryTimingGroup2Rows;
    struct Case {
        uint32_t index;
        uint8_t mask_before;
        uint32_t result;
        uint32_t timing;
        uint32_t clock_mhz;
        uint8_t mask_after;
        uint32_t current;
    };
    // The rows run in order on one board, so each starts from the registers and index the previous
    // one left. Only bit 6 of the mask moves: 0x80 becomes 0xC0 with row 0, and 0x4F becomes 0x0F
    // with row 4.
    const Case cases[] = {
        {0, 0x80, 1, 0xA0013142, 110, 0xC0, 0},
        {1, 0xC0, 1, 0xA0013142, 120, 0x80, 1},
        {4, 0x4F, 1, 0x21000132, 110, 0x0F, 4},
        {6, 0x0F, 0, 0x21000132, 110, 0x0F, 4},  // past the rows: the last row stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        context()->AttributeMask = c.mask_before;
        // This is the number of registers the window holds, not of writes: it stays the same even
        // when a row writes two, so a row may touch only registers that already exist.
        const size_t clock_writes_before = window().registers().size();
        uint32_t index = c.index;
        uint32_t result = 2;
        auto ops = WindowOps(Record([&] { result = ruziru::TuneFastRam(context(), 1, &index); }));
        EXPECT_EQ(result, c.result);
        if (c.result == 1) {
            ASSERT_EQ(ops.size(), 2u);
            EXPECT_EQ(ops[0], (WindowOp{true, 0x100204, c.timing}));
            // Only the address is compared here; the value is judged below by the frequency it
            // produces.
            EXPECT_EQ(ops[1].address, 0x680504u);
        } else {
            EXPECT_TRUE(ops.empty());
        }
        EXPECT_EQ(window().registers().size(), clock_writes_before);
        EXPECT_EQ(window().reg(0x100204), c.timing);
        // The tolerance is a thousandth of the clock: 110 MHz may be off by 110 kHz.
        EXPECT_NEAR(window().synthesiser_hz(1), c.clock_mhz * 1e6, c.clock_mhz * 1e3);
        EXPECT_EQ(context()->AttributeMask, c.mask_after);
        uint32_t reported = 0xCDCDCDCD;
        // A get returns the current index itself, not a success flag, so 0 is the right answer for
        // row 0.
        EXPECT_EQ(ruziru::TuneFastRam(context(), 0, &reported), c.current);
        EXPECT_EQ(reported, c.current);
    }
}

// A zero register value or clock leaves that part of the hardware alone.
TEST_F(TuningControls, FastRamRowOfZerosOnlyChangesTheMask) {
    // The members are the timing register value, the clock and the mask bit. The context points
    // into this local array, so it must outlive the calls that use the rows.
    const MemoryTimingEntry rows[] = {{0, 0, 0x40}, {0x11112222, 0, 0}};
    context()->MemoryTimingRows = rows;
    context()->MemoryTimingCount = 2;
    const uint32_t clock = window().reg(0x680504);
    context()->AttributeMask = 0x80;
    uint32_t index = 0;
    auto ops = WindowOps(Record([&] { ruziru::TuneFastRam(context(), 1, &index); }));
    EXPECT_TRUE(ops.empty());
    EXPECT_EQ(context()->AttributeMask, 0xC0);
    index = 1;
    ops = WindowOps(Record([&] { ruziru::TuneFastRam(context(), 1, &index); }));
    EXPECT_SAME_SEQUENCE(ops, (std::vector<WindowOp>{{true, 0x100204, 0x11112222}}));
    EXPECT_EQ(window().reg(0x680504), clock);
    // The index is recorded even though the row skipped the clock.
    EXPECT_EQ(ruziru::CurrentFastRamIndex, 1u);
}

TEST_F(TuningControls, TablesNameTheirControlsAndRanges) {
    struct Row {
        uint32_t id;
        uint32_t maximum_first;
        uint32_t maximum_second;
        uint32_t fallback;
        Control control;
        const char* name;
        uint32_t flag;
    };
    // The two tables differ only in the maximum of FastRam, 4 in the first and 5 in the second.
    const Row rows[] = {
        {0x201, 4, 5, 0, ruziru::TuneFastRam, "FastRam", 1},
        {0x202, 1, 1, 0xFFFFFFFF, ruziru::TuneAgpSideband, "AGPSideband", 0},
        {0x203, 1, 1, 0xFFFFFFFF, ruziru::TuneAgp2xMode, "AGP2XMode", 0},
    };
    for (const TuningItem* table : {ruziru::FirstTuningTable, ruziru::SecondTuningTable}) {
        const bool first = table == ruziru::FirstTuningTable;
        for (unsigned i = 0; i < 3; ++i) {
            SCOPED_TRACE(testing::Message() << (first ? "first " : "second ") << i);
            const Row& r = rows[i];
            EXPECT_EQ(table[i].Id, r.id);
            EXPECT_EQ(table[i].Minimum, 0u);
            EXPECT_EQ(table[i].Maximum, first ? r.maximum_first : r.maximum_second);
            EXPECT_EQ(table[i].Default, r.fallback);
            EXPECT_EQ(table[i].Control, r.control);
            EXPECT_STREQ(table[i].ValueName, r.name);
            EXPECT_EQ(table[i].ItemFlag, r.flag);
        }
        // An Id of 0 ends each table after its three items.
        EXPECT_EQ(table[3].Id, 0u);
    }
}

}  // namespace
