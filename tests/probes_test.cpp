// The adapter probes on the virtual board: the memory type, the monitor sensing through the
// DAC comparator, the adapter probe's steps and the memory timing fix.
#include <algorithm>
#include <optional>

#include "board/miniport.h"
#include "board/monitor.h"
#include "board/register_window.h"
#include "board/vga.h"
#include "entry/probes.h"
#include "fixture.h"
#include "hw/crtc.h"
#include "hw_support.h"
#include "props/tuning_items.h"

namespace {

using board::PortAccess;
using testing_support::CountAccesses;
using testing_support::WindowOp;
using testing_support::WindowOps;

constexpr uint32_t kMonitorAbsentBit = 1u << 17;

class Probes : public testing_support::BoardTest {
  protected:
    // A context as Initialise has it when the probes run.
    void MakeProbed(board::BoardOptions options = {}) {
        MakeBoard(std::move(options));
        context_ = {};
        context_.MiniportHandle = board::Board::kMiniportHandle;
        context_.AdapterInfo.MemorySize = board().options().memory_size;
    }
    board::RegisterWindow& window() { return board().window(); }
};

// The green level of every palette fill in a trace: the second data byte after the write
// index is set to 0 with the fill's pattern. The last such write is the restore.
std::vector<int> LevelsFilled(const std::vector<PortAccess>& accesses) {
    std::vector<int> levels;
    for (size_t i = 0; i + 3 < accesses.size(); ++i)
        if (accesses[i].write && accesses[i].port == 0x3C8 && accesses[i].value == 0)
            levels.push_back(static_cast<int>(accesses[i + 2].value));
    if (!levels.empty()) levels.pop_back();
    return levels;
}

std::vector<int> Range(int first, int last) {
    std::vector<int> levels;
    for (int level = first; level <= last; ++level)
        levels.push_back(level);
    return levels;
}

struct SenseCase {
    const char* name;
    std::optional<uint8_t> clearing;  // none: never clears
    std::vector<int> levels;          // filled, in order
    size_t comparator_reads;
    uint32_t monitor;
};

// A case prints as its name, so the test names stay short and the same in every build.
void PrintTo(const SenseCase& c, std::ostream* os) {
    *os << c.name;
}

class SenseMonitorScenario : public Probes, public ::testing::WithParamInterface<SenseCase> {};

TEST_P(SenseMonitorScenario, StopsAtTheFirstLevelThatClearsTheComparator) {
    const SenseCase& c = GetParam();
    MakeProbed();
    board().monitor().set_clearing_level(c.clearing);
    window().firmware_write(0x680600, 0x00030001);
    const auto palette = board().vga().palette();

    uint32_t result = 2;
    auto accesses = Record([&] { result = ruziru::SenseMonitor(context()); });
    EXPECT_EQ(result, c.monitor);
    EXPECT_SAME_SEQUENCE(LevelsFilled(accesses), c.levels);
    EXPECT_EQ(CountAccesses(accesses, false, 0x3C2), c.comparator_reads);
    EXPECT_SAME_SEQUENCE(board().vga().palette(), palette);
    EXPECT_EQ(window().reg(0x680600), 0x00010001u);  // bit 17 clear, the others kept
}

INSTANTIATE_TEST_SUITE_P(Probes, SenseMonitorScenario,
                         ::testing::Values(SenseCase{"ClearsAt16", 16, {16}, 1, 0},
                                           SenseCase{"ClearsAt22", 22, Range(16, 22), 7, 0},
                                           SenseCase{"ClearsAt23", 23, Range(16, 23), 8, 1},
                                           SenseCase{"NeverClears", std::nullopt, Range(16, 36), 20,
                                                     1}),
                         [](const auto& case_info) { return case_info.param.name; });

TEST_F(Probes, SensingClearsBit17ThenSavesThePalette) {
    MakeProbed();
    window().firmware_write(0x680600, 0xFFFFFFFF);
    auto accesses = Record([&] { ruziru::SenseMonitor(context()); });
    const std::vector<PortAccess> unlock(accesses.begin(), accesses.begin() + 6);
    EXPECT_SAME_SEQUENCE(testing_support::WithoutTimes({unlock[5]}),
                         std::vector<PortAccess>{testing_support::Out8(0x3C5, 0x57)});
    // The window read and write of 0x680600 come before the palette is touched.
    const auto first_dac = std::find_if(accesses.begin(), accesses.end(),
                                        [](const PortAccess& a) { return a.port == 0x3C6; });
    const std::vector<PortAccess> before_dac(accesses.begin(), first_dac);
    EXPECT_SAME_SEQUENCE(
        WindowOps(before_dac),
        (std::vector<WindowOp>{{false, 0x680600, 0xFFFFFFFF}, {true, 0x680600, 0xFFFDFFFF}}));
    EXPECT_EQ(WindowOps(accesses).size(), 2u);
    EXPECT_SAME_SEQUENCE(testing_support::Shape({first_dac, first_dac + 2}),
                         (std::vector<std::string>{"out8 3c6 ff", "out8 3c7 0"}));
}

// The display never leaves blanking: the wait gives up after its bound, sensing stops without
// reading the comparator and reports a monitor.
TEST_F(Probes, StuckBlankingEndsTheWaitAndReportsAMonitor) {
    board::BoardOptions options;
    options.blanking_stuck = true;
    options.monitor = false;
    MakeProbed(options);
    const auto palette = board().vga().palette();
    uint32_t result = 2;
    auto accesses = Record([&] { result = ruziru::SenseMonitor(context()); });
    EXPECT_EQ(result, 1u);
    EXPECT_SAME_SEQUENCE(LevelsFilled(accesses), std::vector<int>{16});
    EXPECT_EQ(CountAccesses(accesses, false, 0x3DA), ruziru::kActiveDisplayWaitReads);
    EXPECT_EQ(CountAccesses(accesses, false, 0x3C2), 0u);
    EXPECT_SAME_SEQUENCE(board().vga().palette(), palette);
}

TEST_F(Probes, SetMonitorAbsentSwitchesOnlyBit17) {
    MakeProbed();
    window().firmware_write(0x680600, 0x12345678);
    ruziru::UnlockExtendedRegisters(context());
    ruziru::SetMonitorAbsent(context(), 5);
    EXPECT_EQ(window().reg(0x680600), 0x12345678u | kMonitorAbsentBit);
    ruziru::SetMonitorAbsent(context(), 0);
    EXPECT_EQ(window().reg(0x680600), 0x12345678u & ~kMonitorAbsentBit);
}

// ---- the adapter probe ----------------------------------------------------------------------

TEST_F(Probes, AdapterProbeReportsTheMonitorToTheBoardAndTheMiniport) {
    struct Case {
        bool monitor;
        uint8_t state_before;
        uint32_t display_flag;
        uint32_t absent_bit;
        uint8_t state_after;
    };
    const Case cases[] = {{true, 0xF7, RUZIRU_DISPLAY_MONITOR, 0, 0xF6},
                          {false, 0xF6, 0, kMonitorAbsentBit, 0xF7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.monitor);
        board::BoardOptions options;
        options.monitor = c.monitor;
        options.board_state = c.state_before;
        MakeProbed(options);
        ruziru::ProbeAdapter(context());
        EXPECT_EQ(context()->DisplayFlags & RUZIRU_DISPLAY_MONITOR, c.display_flag);
        EXPECT_EQ(window().reg(0x680600), c.absent_bit);
        EXPECT_EQ(board().miniport().state(), c.state_after);
    }
}

// The encoder is looked for and its settings are loaded before the palette is touched; the
// board state is written once sensing is done.
TEST_F(Probes, AdapterProbeLoadsTheTvSettingsBeforeSensing) {
    for (bool encoder : {true, false}) {
        SCOPED_TRACE(encoder);
        board::BoardOptions options;
        options.tv_encoder = encoder;
        MakeProbed(options);
        board().miniport().clear_requests();
        auto accesses = Record([&] { ruziru::ProbeAdapter(context()); });
        EXPECT_EQ((context()->DisplayFlags & RUZIRU_DISPLAY_TV_ENCODER) != 0, encoder);

        std::vector<std::u16string> names;
        for (const auto& r : board().miniport().requests())
            names.push_back(r.code == board::Miniport::kReadValue ? r.name : u"<state>");
        std::vector<std::u16string> expected;
        if (encoder)
            expected = {u"TvFlickerFilter", u"TvBrightness", u"TvOutputPort", u"TvContrast"};
        expected.insert(expected.end(), {u"<state>", u"<state>"});  // read, then write
        EXPECT_SAME_SEQUENCE(names, expected);

        auto last_bus_write = std::find_if(accesses.rbegin(), accesses.rend(), [](auto& a) {
            return a.write && a.port == 0x3D4 && a.value == 0x3F;
        });
        auto first_dac =
            std::find_if(accesses.begin(), accesses.end(), [](auto& a) { return a.port == 0x3C6; });
        ASSERT_NE(last_bus_write, accesses.rend());
        EXPECT_LT(last_bus_write.base() - accesses.begin(), first_dac - accesses.begin());
    }
}

// More than 4 MiB and the faulty timing word: bit 8 cleared, bit 9 set. Exactly 4 MiB does not
// qualify, and then the register is not even read.
TEST_F(Probes, MemoryTimingFix) {
    struct Case {
        uint32_t memory_size;
        uint32_t timing;
        std::vector<WindowOp> ops;  // on 0x100204
        uint32_t after;
    };
    const Case cases[] = {
        {0x800000,
         0xC1015173,
         {{false, 0x100204, 0xC1015173}, {true, 0x100204, 0xC1015273}},
         0xC1015273},
        {0x400001,
         0xC1015173,
         {{false, 0x100204, 0xC1015173}, {true, 0x100204, 0xC1015273}},
         0xC1015273},
        {0x400000, 0xC1015173, {}, 0xC1015173},
        {0x200000, 0xC1015173, {}, 0xC1015173},
        {0x800000, 0xC1015273, {{false, 0x100204, 0xC1015273}}, 0xC1015273},
        {0x800000, 0xC1015172, {{false, 0x100204, 0xC1015172}}, 0xC1015172},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.memory_size << " " << c.timing);
        board::BoardOptions options;
        options.memory_size = c.memory_size;
        options.memory_timing = c.timing;
        MakeProbed(options);
        auto ops = WindowOps(Record([&] { ruziru::ProbeAdapter(context()); }));
        std::erase_if(ops, [](const WindowOp& op) { return op.address != 0x100204; });
        EXPECT_SAME_SEQUENCE(ops, c.ops);
        EXPECT_EQ(window().reg(0x100204), c.after);
    }
}

// ---- through Initialise -------------------------------------------------------------------

TEST_F(Probes, InitialiseFollowsTheMemoryTypeBits) {
    struct Case {
        uint32_t bits;
        uint32_t flag;
        const TuningItem* table;
    };
    const Case cases[] = {{0x18, 0, ruziru::FirstTuningTable},
                          {0x08, 1, ruziru::SecondTuningTable},
                          {0x10, 1, ruziru::SecondTuningTable},
                          {0x00, 1, ruziru::SecondTuningTable}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        board::BoardOptions options;
        options.memory_type_bits = c.bits;
        MakeBoard(options);
        context_ = {};
        auto accesses = Record([&] { ASSERT_EQ(Initialise(), RuziruInitialised); });
        EXPECT_EQ(context()->MemoryTypeFlag, c.flag);
        EXPECT_EQ(testing_support::BuiltInTuningTable(context()->TuningItems), c.table);
        ASSERT_FALSE(WindowOps(accesses).empty());
        EXPECT_EQ(WindowOps(accesses).front(), (WindowOp{false, 0x100000, c.bits}));
    }
}

TEST_F(Probes, InitialiseSensesTheMonitorAndFixesTheMemoryTiming) {
    for (bool monitor : {true, false}) {
        SCOPED_TRACE(monitor);
        board::BoardOptions options;
        options.monitor = monitor;
        MakeInitialised(options);
        EXPECT_EQ((context()->DisplayFlags & RUZIRU_DISPLAY_MONITOR) != 0, monitor);
        EXPECT_EQ((window().reg(0x680600) & kMonitorAbsentBit) != 0, !monitor);
        EXPECT_EQ(board().miniport().state() & 0x01, monitor ? 0 : 1);
        EXPECT_EQ(window().reg(0x100204), 0xC1015273u);
    }
}

}  // namespace
