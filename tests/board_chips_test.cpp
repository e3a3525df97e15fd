// The board's chips as the library sees them through the ports: their power-on state, the
// CRTC protection and extension lock, the DAC, the register window, the interval timer, the
// status ports following the scanned timing, and the comparator's trip point.
#include <optional>

#include "board/display_timing.h"
#include "board/interval_timer.h"
#include "board/monitor.h"
#include "board/register_window.h"
#include "board/vga.h"
#include "fixture.h"
#include "platform/platform.h"

namespace {

using board::DisplayTiming;

class BoardChips : public testing_support::BoardTest {
  protected:
    void SetUp() override { MakeBoard(); }
    board::Vga& vga() { return board().vga(); }

    void WriteCrtcPort(uint8_t index, uint8_t value) {
        PortWrite8(0x3D4, index);
        PortWrite8(0x3D5, value);
    }
    uint8_t ReadCrtcPort(uint8_t index) {
        PortWrite8(0x3D4, index);
        return PortRead8(0x3D5);
    }
    void WriteSequencer(uint8_t index, uint8_t value) {
        PortWrite8(0x3C4, index);
        PortWrite8(0x3C5, value);
    }
    // Moves the virtual clock to the moment the beam reaches pixel x of the line.
    void AdvanceToPixel(uint32_t line, uint32_t x) {
        const DisplayTiming t = board::programmed_display_timing(board());
        const uint64_t frame = uint64_t{t.h_total} * t.v_total;
        const uint64_t now_pixels = board().now_ns() * t.pixel_clock / 1000000000;
        const uint64_t target_in_frame = uint64_t{line} * t.h_total + x;
        uint64_t target = now_pixels - now_pixels % frame + target_in_frame;
        if (target <= now_pixels) target += frame;
        // The first nanosecond inside the target pixel.
        uint64_t ns = (target * 1000000000 + t.pixel_clock - 1) / t.pixel_clock;
        board().advance_ns(ns - board().now_ns());
    }
};

TEST_F(BoardChips, PowerOnStateIsTheFirmwaresGraphicsMode) {
    const DisplayTiming timing = board().monitor().timing();
    const DisplayTiming expected{640, 800, 656, 96, 480, 525, 490, 2, false, 25176133};
    EXPECT_EQ(timing, expected);
    EXPECT_EQ(board().window().synthesiser_hz(1), 110023909u);
    EXPECT_TRUE(vga().timing_protected());
    EXPECT_FALSE(vga().extensions_unlocked());
    EXPECT_EQ(vga().crtc(0x38), 0);
    EXPECT_EQ(vga().crtc(0x3F) & 0x30, 0x30);  // both bus lines released
    EXPECT_EQ(board().window().reg(0x101000), 0u);
    EXPECT_EQ(board().window().reg(0x680600), 0u);
    EXPECT_EQ(board().window().reg(0x100000), 0x18u);
    EXPECT_EQ(board().window().reg(0x100204), 0xC1015173u);

    board::BoardOptions options;
    options.memory_type_bits = 0x08;
    options.memory_timing = 0x12345678;
    MakeBoard(options);
    EXPECT_EQ(board().window().reg(0x100000), 0x08u);
    EXPECT_EQ(board().window().reg(0x100204), 0x12345678u);
}

TEST_F(BoardChips, ProtectionKeepsTheTimingRegistersButLineCompareBit8) {
    struct Case {
        uint8_t index;
        uint8_t written;
        uint8_t protected_result;
    };
    const Case cases[] = {{0x00, 0x12, 0x5F},
                          {0x06, 0x34, 0x0B},
                          {0x07, 0xFF, 0x3E},
                          {0x08, 0x56, 0x56},
                          {0x12, 0x78, 0x78}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        MakeBoard();
        WriteCrtcPort(c.index, c.written);
        EXPECT_EQ(ReadCrtcPort(c.index), c.protected_result);
        WriteCrtcPort(0x11, ReadCrtcPort(0x11) & 0x7F);
        WriteCrtcPort(c.index, c.written);
        EXPECT_EQ(ReadCrtcPort(c.index), c.written);
    }
}

TEST_F(BoardChips, ExtensionRegistersTakeWritesOnlyWhileUnlocked) {
    struct Case {
        uint8_t lock;
        bool opens;
    };
    for (const Case c : {Case{0x00, false}, Case{0x56, false}, Case{0x57, true}}) {
        SCOPED_TRACE(c.lock);
        MakeBoard();
        WriteSequencer(6, c.lock);
        for (uint8_t index : {0x19, 0x25, 0x38, 0xFF}) {
            SCOPED_TRACE(index);
            uint8_t before = ReadCrtcPort(index);
            WriteCrtcPort(index, 0xA5);
            EXPECT_EQ(ReadCrtcPort(index), c.opens ? 0xA5 : before);
        }
        WriteCrtcPort(0x18, 0x5A);  // below the extensions: always open
        EXPECT_EQ(ReadCrtcPort(0x18), 0x5A);
    }
}

TEST_F(BoardChips, DacIndexesAutoIncrementAndWrap) {
    PortWrite8(0x3C8, 255);
    for (uint8_t v : {1, 2, 3, 4, 5, 6})
        PortWrite8(0x3C9, v);
    EXPECT_EQ(PortRead8(0x3C8), 1);  // entry 255, then entry 0, written
    PortWrite8(0x3C7, 255);
    for (uint8_t v : {1, 2, 3, 4, 5, 6})
        EXPECT_EQ(PortRead8(0x3C9), v);
    EXPECT_EQ(vga().palette()[765], 1);
    EXPECT_EQ(vga().palette()[0], 4);
    EXPECT_EQ(vga().palette()[3], 0x00);  // entry 1 keeps its power-on colour
    EXPECT_EQ(vga().palette()[5], 0x2A);
}

// ---- register window ----------------------------------------------------------------------

TEST_F(BoardChips, WindowAccessesCountOnlyInTheirMode) {
    WriteSequencer(6, 0x57);
    auto set_mode = [&](uint8_t mode) { WriteCrtcPort(0x38, 0xF8 | mode); };
    set_mode(0x3);
    PortWrite32(0x3D0, 0x101000);
    PortWrite16(0x3D0, 0x1111);  // ignored: not the data mode
    EXPECT_EQ(PortRead32(0x3D0), 0xFFFFFFFFu);
    set_mode(0x7);
    PortWrite32(0x3D0, 0x680600);  // ignored: not the address mode
    PortWrite16(0x3D0, 0x5678);
    PortWrite16(0x3D2, 0x1234);
    set_mode(0x5);
    EXPECT_EQ(PortRead32(0x3D0), 0x12345678u);
    EXPECT_EQ(board().window().reg(0x680600), 0u);

    // The memory type register reflects the straps.
    set_mode(0x3);
    PortWrite32(0x3D0, 0x100000);
    set_mode(0x7);
    PortWrite16(0x3D0, 0);
    PortWrite16(0x3D2, 0);
    EXPECT_EQ(board().window().reg(0x100000), 0x18u);
}

TEST_F(BoardChips, SynthesiserWordsDecodeToTheirFrequency) {
    struct Case {
        uint32_t word;
        uint32_t hz;
    };
    const Case cases[] = {
        {0x02D31E, 25176133},    // M 30, N 211, P 2
        {0x044C11, 4000667},     // M 17, N 76, P 4
        {0x00E610, 205823837},   // M 16, N 230, P 0
        {0x07FF0F, 1901633},     // P 7
        {0xF802D31E, 25176133},  // the bits above P are not decoded
        {0x000010, 0},           // N 0
        {0x00FF00, 0},           // M 0: stopped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(board::RegisterWindow::decode_synthesiser(c.word), c.hz);
        board().window().firmware_write(0x680508, c.word);
        EXPECT_EQ(board().window().synthesiser_hz(2), c.hz);
    }
}

// ---- interval timer -------------------------------------------------------------------------

uint16_t LatchCounter() {
    PortWrite8(0x43, 0x80);
    uint8_t low = PortRead8(0x42);
    uint8_t high = PortRead8(0x42);
    return static_cast<uint16_t>(high << 8 | low);
}

TEST_F(BoardChips, TimerSquareWaveFallsByTwoAndReloads) {
    struct Case {
        uint64_t ticks;  // after the load
        uint16_t counter;
        bool output;
    };
    const Case cases[] = {{100, 1160, true},  {679, 2, true},     {680, 1360, false},
                          {1000, 720, false}, {1360, 1360, true}, {1361, 1358, true}};
    PortWrite8(0x61, 0x01);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        PortWrite8(0x43, 0xB6);
        PortWrite8(0x42, 0x50);
        const uint64_t loaded = board().now_ns();  // the device sees the start of the access
        PortWrite8(0x42, 0x05);
        board().advance_ns(loaded - board().now_ns() +
                           (c.ticks * 1000000000 + board::IntervalTimer::kInputHz - 1) /
                               board::IntervalTimer::kInputHz);
        EXPECT_EQ(board().timer().output(), c.output);
        EXPECT_EQ(LatchCounter(), c.counter);
    }
    // Port 0x61 shows the output in bit 5 beside the gate and speaker bits.
    bool output = board().timer().output();
    EXPECT_EQ(PortRead8(0x61) & ~0x10, output ? 0x21 : 0x01);
}

// Bit 4 of port 0x61 flips at every refresh request, 18 input clocks apart, from power-on on,
// whatever channel 2 does.
TEST_F(BoardChips, Port61Bit4TogglesAtEachRefreshRequest) {
    PortWrite8(0x61, 0x01);
    // A refresh period that begins after the board's start, read in the middle of its ticks
    // so that the bus time of a read does not cross into the next one.
    const uint64_t period = board::IntervalTimer::ticks_in(board().now_ns()) / 18 + 1;
    const uint8_t level = period % 2 ? 0x10 : 0;
    const struct {
        uint64_t tick;  // into the period
        uint8_t bit4;
    } cases[] = {{1, level}, {17, level}, {19, uint8_t(level ^ 0x10)}, {37, level}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tick);
        const uint64_t ns =
            (period * 18 + c.tick) * 1000000000 / board::IntervalTimer::kInputHz + 300;
        board().advance_ns(ns - board().now_ns());
        const uint8_t value = PortRead8(0x61);
        EXPECT_EQ(value & 0x10, c.bit4);
        EXPECT_EQ(value & 0x0F, 0x01);  // the written bits are untouched
    }
}

TEST_F(BoardChips, TimerLatchHoldsItsValueUntilBothBytesAreRead) {
    PortWrite8(0x61, 0x01);
    PortWrite8(0x43, 0xB6);
    PortWrite8(0x42, 0xFF);
    PortWrite8(0x42, 0xFF);
    board().advance_ns(1000000);
    uint16_t latched = board().timer().counter();  // the latch takes the count at its start
    PortWrite8(0x43, 0x80);
    board().advance_ns(5000000);
    PortWrite8(0x43, 0x80);  // a second latch before the read changes nothing
    uint8_t low = PortRead8(0x42);
    board().advance_ns(5000000);
    uint8_t high = PortRead8(0x42);
    EXPECT_EQ(high << 8 | low, latched);
    EXPECT_NE(LatchCounter(), latched);  // released: the next latch takes the moving count
}

TEST_F(BoardChips, TimerStandsStillWhileItsGateIsOff) {
    PortWrite8(0x61, 0x00);
    PortWrite8(0x43, 0xB0);  // mode 0: the gate pauses the count
    PortWrite8(0x42, 0x00);
    PortWrite8(0x42, 0x10);
    uint16_t before = LatchCounter();
    board().advance_ns(2000000);
    EXPECT_EQ(LatchCounter(), before);
}

// A PC's video BIOS leaves its 80 x 25 text mode: 720 x 400 at 70 Hz, 449 lines, the timing
// registers protected, the EGA's 64 colours in the DAC; the board's own registers as ever.
TEST_F(BoardChips, TextPowerOnHoldsTheBiosTextMode) {
    board::BoardOptions options;
    options.power_on = board::PowerOn::Text;
    MakeBoard(options);
    const board::Vga& vga = board().vga();
    const DisplayTiming t = board::programmed_display_timing(board());
    EXPECT_EQ(t.h_total, 800u);  // 100 cells of 8 pixels: 9-pixel cells at 28.322 MHz alike
    EXPECT_EQ(t.h_active, 640u);
    EXPECT_EQ(t.v_total, 449u);
    EXPECT_EQ(t.v_active, 400u);
    EXPECT_EQ(t.v_sync_start, 412u);
    EXPECT_EQ(t.v_sync_width, 2u);
    EXPECT_TRUE(vga.timing_protected());
    EXPECT_EQ(vga.crtc(0x09), 0x4F);  // 16 scan lines a character row
    EXPECT_EQ(vga.sequencer(0x04), 0x02);
    const struct {
        unsigned entry;
        uint8_t red, green, blue;
    } colours[] = {{0, 0, 0, 0},
                   {1, 0, 0, 0x2A},
                   {6, 0x2A, 0x2A, 0},
                   {0x14, 0x2A, 0x15, 0},
                   {0x38, 0x15, 0x15, 0x15},
                   {63, 0x3F, 0x3F, 0x3F},
                   {64, 0, 0, 0},
                   {255, 0, 0, 0}};
    for (const auto& c : colours) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(vga.palette()[3 * c.entry], c.red);
        EXPECT_EQ(vga.palette()[3 * c.entry + 1], c.green);
        EXPECT_EQ(vga.palette()[3 * c.entry + 2], c.blue);
    }
    EXPECT_EQ(vga.crtc(0x38), 0);
    EXPECT_EQ(vga.crtc(0x3F), 0x30);
}

// ---- status ports -------------------------------------------------------------------------

TEST_F(BoardChips, InputStatus1FollowsTheScannedTiming) {
    struct Case {
        uint32_t line;
        uint32_t x;
        uint8_t status;  // bit 0 not in the active display, bit 3 vertical retrace
    };
    const Case cases[] = {{0, 0, 0x00},    {100, 639, 0x00}, {100, 640, 0x01}, {100, 799, 0x01},
                          {479, 10, 0x00}, {480, 10, 0x01},  {490, 10, 0x09},  {491, 700, 0x09},
                          {492, 0, 0x01},  {524, 799, 0x01}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.line << "," << c.x);
        AdvanceToPixel(c.line, c.x);
        EXPECT_EQ(PortRead8(0x3DA), c.status);
    }
}

TEST_F(BoardChips, InputStatus1FollowsANewTimingAndAStoppedClock) {
    // A 320-line picture: line 400 is now blanked.
    vga().firmware_write_crtc(0x12, 0x3F);
    vga().firmware_write_crtc(0x07, 0x2C);
    AdvanceToPixel(400, 10);
    EXPECT_EQ(PortRead8(0x3DA) & 0x01, 0x01);
    board().window().firmware_write(0x680508, 0);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(PortRead8(0x3DA) & 0x01, 0x01);
}

TEST_F(BoardChips, StuckBlankingNeverShowsTheActiveDisplay) {
    board::BoardOptions options;
    options.blanking_stuck = true;
    MakeBoard(options);
    for (uint32_t line = 0; line < 525; line += 25) {
        AdvanceToPixel(line, 0);
        EXPECT_EQ(PortRead8(0x3DA) & 0x01, 0x01);
    }
}

// The comparator (input status 0 bit 4) stays set while the level the DAC drives for the
// picture is below the monitor's clearing level.
TEST_F(BoardChips, ComparatorClearsAtTheMonitorsLevel) {
    struct Case {
        bool monitor;
        std::optional<uint8_t> clearing;  // none: keep the board's default
        uint8_t level;
        bool set;
    };
    const Case cases[] = {
        {true, std::nullopt, 29, true},  {true, std::nullopt, 30, false},
        {false, std::nullopt, 14, true}, {false, std::nullopt, 16, false},
        {true, uint8_t{23}, 22, true},   {true, uint8_t{23}, 23, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.monitor << " level " << int{c.level});
        board::BoardOptions options;
        options.monitor = c.monitor;
        MakeBoard(options);
        if (c.clearing) board().monitor().set_clearing_level(c.clearing);
        PortWrite8(0x3C8, 0);
        for (uint8_t v : {uint8_t{0}, c.level, uint8_t{0}})
            PortWrite8(0x3C9, v);
        AdvanceToPixel(10, 10);
        EXPECT_EQ(PortRead8(0x3C2) & 0x10, c.set ? 0x10 : 0);
    }
}

TEST_F(BoardChips, ComparatorThatNeverClears) {
    board().monitor().set_clearing_level(std::nullopt);
    PortWrite8(0x3C8, 0);
    for (uint8_t v : {63, 63, 63})
        PortWrite8(0x3C9, v);
    AdvanceToPixel(10, 10);
    EXPECT_EQ(PortRead8(0x3C2) & 0x10, 0x10);
}

// A level changed during blanking reaches the comparator only once the display shows it.
TEST_F(BoardChips, ComparatorHoldsThroughBlanking) {
    board().monitor().set_clearing_level(20);
    AdvanceToPixel(500, 0);
    PortWrite8(0x3C8, 0);
    for (uint8_t v : {0, 40, 0})
        PortWrite8(0x3C9, v);
    EXPECT_EQ(PortRead8(0x3C2) & 0x10, 0x10);  // still the black shown before
    AdvanceToPixel(0, 5);
    AdvanceToPixel(0, 700);  // horizontal blanking now, after the level was shown
    EXPECT_EQ(PortRead8(0x3C2) & 0x10, 0);
}

// ---- the timing decoder -------------------------------------------------------------------

struct DecodeCase {
    const char* name;
    std::vector<std::pair<uint8_t, uint8_t>> registers;  // over the power-on values
    DisplayTiming expected;
};

// A case prints as its name, so the test names stay short and the same in every build.
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class DisplayTimingDecode : public BoardChips, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(DisplayTimingDecode, DecodesTheCounterRegisters) {
    const DecodeCase& c = GetParam();
    std::array<uint8_t, 256> crtc = vga().crtc_registers();
    for (auto [index, value] : c.registers)
        crtc[index] = value;
    EXPECT_EQ(board::decode_display_timing(crtc, 108000000), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    BoardChips, DisplayTimingDecode,
    ::testing::Values(
        DecodeCase{"PowerOn", {}, {640, 800, 656, 96, 480, 525, 490, 2, false, 108000000}},
        // 1280 x 1024 at 60 Hz: totals 1688 x 1066, sync at 1328 and 1025.
        DecodeCase{"Overflow",
                   {{0x00, 0xCE},
                    {0x01, 0x9F},
                    {0x04, 0xA6},
                    {0x05, 0x14},
                    {0x06, 0x28},
                    {0x07, 0x4A},
                    {0x10, 0x00},
                    {0x11, 0x03},
                    {0x12, 0xFF},
                    {0x25, 0x05},
                    {0x2D, 0x00}},
                   {1280, 1688, 1328, 112, 1024, 1066, 1024, 3, false, 108000000}},
        // Bit 8 of the horizontal and bit 10 of the vertical counters; syncs of the full modulus.
        DecodeCase{"HighBits",
                   {{0x00, 0x10},
                    {0x01, 0x00},
                    {0x2D, 0x0F},
                    {0x04, 0x08},
                    {0x05, 0x08},
                    {0x06, 0x00},
                    {0x07, 0x00},
                    {0x12, 0x00},
                    {0x10, 0x00},
                    {0x11, 0x00},
                    {0x25, 0x07}},
                   {2056, 2216, 2112, 256, 1025, 1026, 1024, 16, false, 108000000}},
        DecodeCase{
            "DoubleScan", {{0x09, 0x80}}, {640, 800, 656, 96, 480, 525, 490, 2, true, 108000000}}),
    [](const auto& case_info) { return case_info.param.name; });

}  // namespace
