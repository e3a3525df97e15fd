// The hardware tuning items through property 20: the input and output sizes it reads, the
// items of either table, the bus tuning register as the sets leave it, and the stored
// start-up values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/register_window.h"
#include "hw_support.h"
#include "property_support.h"
#include "props/memory_timing_rows.h"
#include "props/tuning_controls.h"

namespace {

using property_support::Numbers;
using property_support::Output;
using property_support::U;
using property_support::Words;
using testing_support::WindowOp;
using testing_support::WindowOps;

// Bit 9 is set while 2x is off and bit 10 while sideband is off, so switching an item on clears
// its bit. The sets in the table also leave bit 11 set: 0x00000600 with sideband switched on
// becomes 0x00000A00, with bit 9 kept.
constexpr uint32_t kBus = 0x101000;
constexpr uint32_t kNone = 0xFFFFFFFF;  // the bus items' default: no stored choice

// The board's memory type picks the table, and the two differ in the highest memory index: 4 in
// the first, 5 in the second. A test-set of index 5 is therefore refused with one and accepted
// with the other.
enum class Table { First, Second };

// One call of property 20 with what it must return and leave behind. Members left at their
// defaults are checked too: an empty window or stored list means the call must touch no window
// register and write no number.
struct TuningCase {
    const char* name;
    Table table;
    // Size 8 ends before the item: a query accepts that, while sets, gets and stores return 3. A
    // query for an item takes 20 but not 12 or 24, whereas the set in SetSidebandOn passes with
    // 24.
    uint16_t size;  // input size, bytes 2-3
    uint16_t op;
    std::vector<uint32_t> values;  // Id, value
    // 1 is success, 0 an input the query does not accept, 3 a refused item, value or input size, 4
    // an output that is too small, 5 an unknown operation and 6 a range answer.
    uint32_t result;
    Words output;
    std::vector<WindowOp> window = {};  // the register window reads and writes of the call
    Numbers stored = {};                // numbers written to the settings store
    // 20 bytes are enough for the five answer words, as RangeSecondTable shows; 19 and 16 give
    // result 4.
    uint32_t outputSize = 32;
    uint32_t busBefore = 0;  // window register 0x101000 before the call
    Numbers start = {};      // numbers in the store before Initialise
};

// A case prints as its name, so the test names stay short and the same in every build.
void PrintTo(const TuningCase& c, std::ostream* os) {
    *os << c.name;
}

// clang-format off
const TuningCase kTuningCases[] = {
    {"QueryWhole", Table::First, 8, OpQuery, {}, 1, Output({})},
    {"QueryKnownItem", Table::First, 20, OpQuery, {0x202}, 1, Output({})},
    {"QueryUnknownItem", Table::First, 20, OpQuery, {0x204}, 0, Output({})},
    {"QueryIdZero", Table::First, 20, OpQuery, {0}, 1, Output({})},
    {"QuerySizeTwelve", Table::First, 12, OpQuery, {0x202}, 0, Output({})},
    {"QuerySizeTwentyFour", Table::First, 24, OpQuery, {0x202}, 0, Output({})},

    {"Set2xOn", Table::First, 20, OpSet, {0x203, 1}, 1, Output({}),
     {{false, kBus, 0xFFFFFFFF}, {true, kBus, 0xFFFFFDFF}}, {}, 32, 0xFFFFFFFF},
    {"Set2xOff", Table::First, 20, OpSet, {0x203, 0}, 1, Output({}),
     {{false, kBus, 0x00000001}, {true, kBus, 0x00000A01}}, {}, 32, 0x00000001},
    {"SetSidebandOn", Table::Second, 24, OpSet, {0x202, 1}, 1, Output({}),
     {{false, kBus, 0x00000600}, {true, kBus, 0x00000A00}}, {}, 32, 0x00000600},
    {"SetAboveRange", Table::First, 20, OpSet, {0x202, 2}, 3, Output({})},
    {"SetDefaultIsOutOfRange", Table::First, 20, OpSet, {0x202, kNone}, 3, Output({})},
    {"SetWithoutItemPart", Table::First, 8, OpSet, {0x202, 1}, 3, Output({})},
    {"SetUnknownItem", Table::First, 20, OpSet, {0x204, 0}, 3, Output({})},
    {"SetMemoryWithoutTimingTable", Table::First, 20, OpSet, {0x201, 2}, 1, Output({})},
    {"TestSetMemoryFirstTable", Table::First, 20, OpTestSet, {0x201, 5}, 3, Output({})},
    {"TestSetMemorySecondTable", Table::Second, 20, OpTestSet, {0x201, 5}, 1, Output({})},
    {"TestSetBusItem", Table::First, 20, OpTestSet, {0x203, 1}, 1, Output({})},

    {"Get2xOff", Table::First, 20, OpGet, {0x203}, 1, Output({U, U, 0x203, 0, 0}),
     {{false, kBus, 0x00000200}}, {}, 32, 0x00000200},
    {"GetSidebandOn", Table::First, 20, OpGet, {0x202}, 1, Output({U, U, 0x202, 1, 0}),
     {{false, kBus, 0x00000200}}, {}, 32, 0x00000200},
    {"GetMemoryIndex", Table::First, 20, OpGet, {0x201}, 1, Output({U, U, 0x201, 0, 0})},
    {"GetSmallOutput", Table::First, 20, OpGet, {0x203}, 4, Output({}), {}, {}, 19},
    {"GetWithoutItemPart", Table::First, 8, OpGet, {0x203}, 3, Output({})},
    {"GetUnknownItem", Table::First, 20, OpGet, {0x205}, 3, Output({})},

    {"RangeSecondTable", Table::Second, 20, OpGetRange, {0x201}, 6, Output({U, U, 0x201, 5, 0}),
     {}, {}, 20},
    {"RangeFirstTable", Table::First, 20, OpGetRange, {0x201}, 6, Output({U, U, 0x201, 4, 0})},
    {"RangeSmallOutput", Table::Second, 20, OpGetRange, {0x201}, 4, Output({}), {}, {}, 16},
    {"RangeUnknownItem", Table::First, 20, OpGetRange, {0x200}, 3, Output({})},

    {"FactoryBusItem", Table::First, 20, OpGetFactoryDefault, {0x202}, 1,
     Output({U, U, 0x202, kNone, 0})},
    {"FactorySmallOutput", Table::First, 20, OpGetFactoryDefault, {0x202}, 4, Output({}), {}, {},
     16},
    {"FactoryWithoutItemPart", Table::First, 8, OpGetFactoryDefault, {0x202}, 3, Output({})},

    {"StoredNone", Table::First, 20, OpGetStoredDefault, {0x203}, 1,
     Output({U, U, 0x203, kNone, 0})},
    {"StoredChoice", Table::First, 20, OpGetStoredDefault, {0x203}, 1,
     Output({U, U, 0x203, 1, 0}), {}, {}, 32, 0, {{"AGP2XMode", 1}}},
    {"StoredUnknownItem", Table::First, 20, OpGetStoredDefault, {0x204}, 3, Output({})},
    {"StoreMemory", Table::First, 20, OpStoreDefault, {0x201, 4}, 1, Output({}), {},
     {{"FastRam", 4}}},
    {"StoreSideband", Table::First, 20, OpStoreDefault, {0x202, 0}, 1, Output({}), {},
     {{"AGPSideband", 0}}},
    {"StoreAboveRange", Table::First, 20, OpStoreDefault, {0x201, 5}, 3, Output({})},
    {"StoreWithoutItemPart", Table::First, 8, OpStoreDefault, {0x201, 1}, 3, Output({})},

    {"BadOperation", Table::First, 20, 3, {0x201}, 5, Output({})},
};
// clang-format on

class TuningProperty : public property_support::PropertyTest,
                       public ::testing::WithParamInterface<TuningCase> {
  protected:
    // The memory timing index is process-wide: leave it as the library was loaded.
    void TearDown() override {
        // The timing-table test below applies index 3. Without this reset a later test in the same
        // process would fail its check for index 0.
        ruziru::CurrentFastRamIndex = 0;
        PropertyTest::TearDown();
    }
};

// Runs one row of the table against a freshly initialised board and compares the answer, the
// register traffic and the numbers stored. The memory registers must stay put even for an accepted
// memory set, because no timing table is attached here.
TEST_P(TuningProperty, AnswersRegistersAndStores) {
    const TuningCase& c = GetParam();
    board::BoardOptions options;
    options.memory_type_bits = c.table == Table::First ? 0x18 : 0x08;
    options.numbers = c.start;
    MakeInitialised(options);
    // Written after Initialise and outside Record, so the call starts from the case's own value
    // and this write is not among the compared operations.
    board().window().firmware_write(kBus, c.busBefore);
    // Drops the requests made by Initialise, so that they do not count as requests of the call.
    board().miniport().clear_requests();
    const TimingContext before = context_;
    // These are the memory timing and memory clock registers, read after Initialise so that the
    // later comparison shows changes made by the call alone.
    const uint32_t memoryTiming = board().window().reg(0x100204);
    const uint32_t memoryClock = board().window().reg(0x680504);

    property_support::Answer answer{};
    const auto ops =
        WindowOps(Record([&] { answer = Prop(20, c.op, c.values, c.size, c.outputSize); }));
    EXPECT_EQ(answer.result, c.result);
    EXPECT_SAME_SEQUENCE(answer.output, c.output);
    EXPECT_SAME_SEQUENCE(ops, c.window);
    // The context must be the same byte for byte, so sets and stores may not leave a trace in it
    // either.
    EXPECT_EQ(std::memcmp(&before, &context_, sizeof context_), 0);
    EXPECT_EQ(board().window().reg(0x100204), memoryTiming);
    EXPECT_EQ(board().window().reg(0x680504), memoryClock);
    EXPECT_EQ(ruziru::CurrentFastRamIndex, 0u);

    std::vector<std::string> names;
    for (const auto& [name, value] : c.stored) {
        names.push_back(name);
        EXPECT_EQ(store().number(name), value) << name;
    }
    // Comparing the whole list of names also catches a write the case does not name; with an empty
    // list it proves that nothing was stored.
    EXPECT_SAME_SEQUENCE(WrittenNames(), names);
}

// GoogleTest needs parameter names that are unique and made of letters, digits and underscores, so
// a new row's name must keep to that.
INSTANTIATE_TEST_SUITE_P(TuningProps, TuningProperty, ::testing::ValuesIn(kTuningCases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// With a memory timing table attached by the caller, the memory item reaches the memory timing
// register, the memory clock and the attribute mask, and OpGet reports the row applied.
TEST_F(TuningProperty, MemoryItemWithAnAttachedTimingTable) {
    MakeInitialised();
    ASSERT_EQ(context_.MemoryTimingRows, nullptr) << "no table is attached by Initialise";
    // Pointer and row count belong together: the count has to describe the table the pointer
    // refers to.
    context_.MemoryTimingRows = ruziru::MemoryTimingGroup1;
    context_.MemoryTimingCount = ruziru::kMemoryTimingGroup1Rows;
    const auto ops = WindowOps(Record([&] { EXPECT_EQ(Prop(20, OpSet, {0x201, 3}).result, 1u); }));
    // Stops here if nothing was recorded, since ops[0] on an empty list would be undefined.
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops[0], (WindowOp{true, 0x100204, 0x21000132}));
    EXPECT_EQ(board().window().reg(0x100204), 0x21000132u);
    // The tolerance is a thousandth, so 114.885 to 115.115 MHz passes.
    EXPECT_NEAR(board().window().synthesiser_hz(1), 115e6, 115e3);
    EXPECT_SAME_SEQUENCE(Prop(20, OpGet, {0x201}).output, Output({U, U, 0x201, 3, 0}));
}

// The stored choices are only stored: the next Initialise applies none of them.
TEST_F(TuningProperty, StoredChoicesAreNotAppliedByInitialise) {
    MakeInitialised();
    ASSERT_EQ(Prop(20, OpStoreDefault, {0x202, 1}).result, 1u);
    ASSERT_EQ(Prop(20, OpStoreDefault, {0x201, 3}).result, 1u);
    const auto ops = WindowOps(Record([&] { ASSERT_EQ(Initialise(), RuziruInitialised); }));
    // Initialise may read the bus register or write others; only a write to this one would mean
    // that the stored sideband choice was applied.
    for (const WindowOp& op : ops)
        EXPECT_FALSE(op.write && op.address == kBus);
    EXPECT_SAME_SEQUENCE(Prop(20, OpGetStoredDefault, {0x202}).output, Output({U, U, 0x202, 1, 0}));
    EXPECT_SAME_SEQUENCE(Prop(20, OpGetStoredDefault, {0x201}).output, Output({U, U, 0x201, 3, 0}));
    // The stored index is 3 but the index in force is still 0, which keeps the two answers apart.
    EXPECT_SAME_SEQUENCE(Prop(20, OpGet, {0x201}).output, Output({U, U, 0x201, 0, 0}));
}

}  // namespace
