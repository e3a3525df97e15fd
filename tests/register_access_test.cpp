// The register access layer on the virtual board: the exact port sequences of the CRTC and
// window accesses, the CRTC image writes, the palette, and the two timer delays.
#include <cmath>
#include <cstdio>
#include <string>

#include "board/interval_timer.h"
#include "board/register_window.h"
#include "board/vga.h"
#include "fixture.h"
#include "hw/crtc.h"
#include "hw/crtc_image.h"
#include "hw/delays.h"
#include "hw/palette.h"
#include "hw/register_window.h"
#include "hw_support.h"
#include "platform/platform.h"

namespace {

using board::PortAccess;
using testing_support::In32;
using testing_support::In8;
using testing_support::Out16;
using testing_support::Out32;
using testing_support::Out8;
using testing_support::Shape;
using testing_support::WithoutTimes;

class RegisterAccess : public testing_support::BoardTest {
  protected:
    void SetUp() override { MakeBoard(); }
    board::Vga& vga() { return board().vga(); }
};

TEST_F(RegisterAccess, CrtcByteAccessWritesTheIndexThenTheData) {
    auto write = Record([&] { ruziru::WriteCrtc(context(), 0x13, 0x5A); });
    auto read = Record([&] { EXPECT_EQ(ruziru::ReadCrtc(context(), 0x13), 0x5A); });
    EXPECT_SAME_SEQUENCE(WithoutTimes(write),
                         (std::vector<PortAccess>{Out8(0x3D4, 0x13), Out8(0x3D5, 0x5A)}));
    EXPECT_SAME_SEQUENCE(WithoutTimes(read),
                         (std::vector<PortAccess>{Out8(0x3D4, 0x13), In8(0x3D5, 0x5A)}));
}

TEST_F(RegisterAccess, UnlockClearsTheProtectionAndOpensTheExtensions) {
    vga().firmware_write_crtc(0x11, 0xAC);
    const std::vector<PortAccess> expected = {
        Out8(0x3D4, 0x11), In8(0x3D5, 0xAC),  Out8(0x3D4, 0x11),
        Out8(0x3D5, 0x2C), Out8(0x3C4, 0x06), Out8(0x3C5, 0x57),
    };
    EXPECT_SAME_SEQUENCE(WithoutTimes(Record([&] { ruziru::UnlockExtendedRegisters(context()); })),
                         expected);
    EXPECT_FALSE(vga().timing_protected());
    EXPECT_TRUE(vga().extensions_unlocked());
    EXPECT_EQ(vga().sequencer_registers()[6], 0x57);

    // Repeated, it finds the protection already off and changes nothing else.
    auto again = WithoutTimes(Record([&] { ruziru::UnlockExtendedRegisters(context()); }));
    ASSERT_EQ(again.size(), 6u);
    EXPECT_EQ(again[1], In8(0x3D5, 0x2C));
    EXPECT_EQ(again[3], Out8(0x3D5, 0x2C));
}

// WindowControl is saved, switched for address, then read or write, and put back, with the
// CRTC index rewritten before every data access; bits 3 to 7 ride along.
struct WindowCase {
    uint8_t saved;
    uint8_t address_mode;
    uint8_t read_mode;
    uint8_t write_mode;
};

std::string WindowCaseName(const WindowCase& c) {
    char name[16];
    std::snprintf(name, sizeof name, "Saved%02X", c.saved);
    return name;
}

void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << WindowCaseName(c);
}

class RegisterWindowAccess : public RegisterAccess,
                             public ::testing::WithParamInterface<WindowCase> {};

TEST_P(RegisterWindowAccess, ReadAndWriteLeaveWindowControlAsFound) {
    const WindowCase& c = GetParam();
    ruziru::UnlockExtendedRegisters(context());
    vga().firmware_write_crtc(0x38, c.saved);
    board().window().firmware_write(0x100204, 0xC1015173);

    auto read = Record([&] { EXPECT_EQ(ruziru::ReadWindow32(context(), 0x100204), 0xC1015173u); });
    const std::vector<PortAccess> expected_read = {
        Out8(0x3D4, 0x38),           In8(0x3D5, c.saved),     Out8(0x3D4, 0x38),
        Out8(0x3D5, c.address_mode), Out32(0x3D0, 0x100204),  Out8(0x3D4, 0x38),
        Out8(0x3D5, c.read_mode),    In32(0x3D0, 0xC1015173), Out8(0x3D4, 0x38),
        Out8(0x3D5, c.saved),
    };
    EXPECT_SAME_SEQUENCE(WithoutTimes(read), expected_read);
    EXPECT_EQ(vga().crtc(0x38), c.saved);

    auto write = Record([&] { ruziru::WriteWindow32(context(), 0x101000, 0x12345678); });
    const std::vector<PortAccess> expected_write = {
        Out8(0x3D4, 0x38),           In8(0x3D5, c.saved),    Out8(0x3D4, 0x38),
        Out8(0x3D5, c.address_mode), Out32(0x3D0, 0x101000), Out8(0x3D4, 0x38),
        Out8(0x3D5, c.write_mode),   Out16(0x3D0, 0x5678),   Out16(0x3D2, 0x1234),
        Out8(0x3D4, 0x38),           Out8(0x3D5, c.saved),
    };
    EXPECT_SAME_SEQUENCE(WithoutTimes(write), expected_write);
    EXPECT_EQ(vga().crtc(0x38), c.saved);
    EXPECT_EQ(board().window().reg(0x101000), 0x12345678u);
}

INSTANTIATE_TEST_SUITE_P(RegisterAccess, RegisterWindowAccess,
                         ::testing::Values(WindowCase{0x00, 0x03, 0x05, 0x07},
                                           WindowCase{0xA8, 0xAB, 0xAD, 0xAF},
                                           WindowCase{0xFF, 0xFB, 0xFD, 0xFF},
                                           WindowCase{0x06, 0x03, 0x05, 0x07}),
                         [](const auto& case_info) { return WindowCaseName(case_info.param); });

// The CRTC registers a write of the image reads first: those with a preserve mask.
std::vector<uint8_t> RegistersRead(const std::vector<PortAccess>& accesses) {
    std::vector<uint8_t> read;
    for (size_t i = 1; i < accesses.size(); ++i)
        if (accesses[i].port == 0x3D5 && !accesses[i].write)
            read.push_back(static_cast<uint8_t>(accesses[i - 1].value));
    return read;
}

std::vector<uint8_t> RegistersWritten(const std::vector<PortAccess>& accesses) {
    std::vector<uint8_t> written;
    for (size_t i = 1; i < accesses.size(); ++i)
        if (accesses[i].port == 0x3D5 && accesses[i].write)
            written.push_back(static_cast<uint8_t>(accesses[i - 1].value));
    return written;
}

// The 640 x 480 image of the encoder.
constexpr ruziru::CrtcImage k640x480 = {0x5F, 0x4F, 0x4F, 0x83, 0x52, 0x9E, 0x0B, 0x2E, 0x00,
                                        0xEA, 0x0C, 0xDF, 0xDF, 0x0C, 0x06, 0x10, 0x00};

TEST_F(RegisterAccess, ImageWriteReadsOnlyTheMaskedRegisters) {
    auto accesses = Record([&] { ruziru::WriteCrtcImage(context(), k640x480); });
    // The unlock reads CRTC 0x11 first; then the masked registers in table order.
    EXPECT_SAME_SEQUENCE(RegistersRead(accesses),
                         (std::vector<uint8_t>{0x11, 0x07, 0x09, 0x11, 0x1A, 0x25, 0x2D}));
    EXPECT_SAME_SEQUENCE(
        RegistersWritten(accesses),
        (std::vector<uint8_t>{0x11, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x09, 0x10,
                              0x11, 0x12, 0x15, 0x16, 0x1A, 0x25, 0x2D}));
    // The protection bit stays as the unlock left it, clear.
    EXPECT_EQ(vga().crtc(0x11), 0x0C);
    EXPECT_FALSE(vga().timing_protected());
}

// Masked bits keep the register's value; the image byte is ORed in, so inside the mask it can
// set a bit but never clear one.
struct MaskCase {
    uint8_t index;
    unsigned position;  // in the image
    uint8_t before;
    uint8_t image;
    uint8_t after;
};

std::string MaskCaseName(const MaskCase& c) {
    char name[40];
    std::snprintf(name, sizeof name, "Crtc%02XBefore%02XImage%02X", c.index, c.before, c.image);
    return name;
}

void PrintTo(const MaskCase& c, std::ostream* os) {
    *os << MaskCaseName(c);
}

class ImagePreserveMask : public RegisterAccess, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(ImagePreserveMask, KeepsMaskedBitsAndOrsTheImage) {
    const MaskCase& c = GetParam();
    vga().firmware_write_crtc(c.index, c.before);
    ruziru::CrtcImage image = k640x480;
    image[c.position] = c.image;
    ruziru::WriteCrtcImage(context(), image);
    EXPECT_EQ(vga().crtc(c.index), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    RegisterAccess, ImagePreserveMask,
    ::testing::Values(MaskCase{0x00, 0, 0xFF, 0x12, 0x12},   // mask 0: the image alone
                      MaskCase{0x07, 7, 0xFF, 0x2E, 0x3E},   // mask 0x10: line compare bit 8
                      MaskCase{0x09, 8, 0x7F, 0x80, 0xE0},   // mask 0x60
                      MaskCase{0x09, 8, 0x20, 0x00, 0x20},   // a preserved bit is not cleared
                      MaskCase{0x09, 8, 0x00, 0x20, 0x20},   // ... but the image can set it
                      MaskCase{0x1A, 14, 0xFF, 0x02, 0xFB},  // mask 0xF9
                      MaskCase{0x25, 15, 0xFF, 0x10, 0xF0},  // mask 0xE0
                      MaskCase{0x2D, 16, 0xA5, 0x0F, 0xAF}),
    [](const auto& case_info) { return MaskCaseName(case_info.param); });

TEST_F(RegisterAccess, ImageReadBackRewritesEveryRegisterUnchanged) {
    ruziru::UnlockExtendedRegisters(context());
    for (uint8_t index : {0x09, 0x1A, 0x25, 0x2D})
        vga().firmware_write_crtc(index, static_cast<uint8_t>(0xE4 ^ index));
    const auto before = vga().crtc_registers();

    ruziru::CrtcImage image{};
    auto read = Record([&] { ruziru::ReadCrtcImage(context(), image); });
    EXPECT_EQ(read.size(), 2 * ruziru::kCrtcImageBytes);  // no unlock, index and data each
    EXPECT_SAME_SEQUENCE(RegistersWritten(read), std::vector<uint8_t>{});

    auto write = Record([&] { ruziru::WriteCrtcImage(context(), image); });
    EXPECT_SAME_SEQUENCE(vga().crtc_registers(), before);
    std::vector<uint8_t> values;
    for (size_t i = 1; i < write.size(); ++i)
        if (write[i].port == 0x3D5 && write[i].write && i > 6)
            values.push_back(static_cast<uint8_t>(write[i].value));
    EXPECT_SAME_SEQUENCE(values, std::vector<uint8_t>(image.begin(), image.end()));
}

TEST_F(RegisterAccess, PaletteFillSaveAndRestore) {
    PortWrite8(0x3C6, 0x0F);
    ruziru::PaletteBuffer saved{};
    auto fill = Record([&] { ruziru::FillPaletteGreen(20); });
    auto save = Record([&] { ruziru::SavePalette(saved); });

    ASSERT_EQ(fill.size(), 2 + 768u);
    EXPECT_SAME_SEQUENCE(WithoutTimes({fill[0], fill[1], fill[2], fill[3], fill[4]}),
                         (std::vector<PortAccess>{Out8(0x3C6, 0xFF), Out8(0x3C8, 0), Out8(0x3C9, 0),
                                                  Out8(0x3C9, 20), Out8(0x3C9, 0)}));
    ASSERT_EQ(save.size(), 2 + 768u);
    EXPECT_SAME_SEQUENCE(WithoutTimes({save[0], save[1]}),
                         (std::vector<PortAccess>{Out8(0x3C6, 0xFF), Out8(0x3C7, 0)}));
    for (unsigned i = 0; i < 768; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(saved[i], i % 3 == 1 ? 20 : 0);
        EXPECT_SAME_SEQUENCE(WithoutTimes({save[2 + i]}),
                             std::vector<PortAccess>{In8(0x3C9, saved[i])});
    }

    ruziru::PaletteBuffer pattern;
    for (unsigned i = 0; i < 768; ++i)
        pattern[i] = static_cast<uint8_t>(i * 7);
    auto restore = Record([&] { ruziru::RestorePalette(pattern); });
    ASSERT_EQ(restore.size(), 2 + 768u);
    EXPECT_SAME_SEQUENCE(WithoutTimes({restore[0], restore[1], restore[2], restore[767 + 2]}),
                         (std::vector<PortAccess>{Out8(0x3C6, 0xFF), Out8(0x3C8, 0), Out8(0x3C9, 0),
                                                  Out8(0x3C9, static_cast<uint8_t>(767 * 7))}));
    EXPECT_TRUE(std::equal(pattern.begin(), pattern.end(), vga().palette().begin()));
    EXPECT_EQ(vga().pixel_mask(), 0xFF);
}

// ---- delays ---------------------------------------------------------------------------------

// After the read-modify-write of port 0x61, which is checked on its own.
const std::vector<std::string> kLongSetup = {"out8 43 b6", "out8 42 50", "out8 42 5"};
const std::vector<std::string> kPoll = {"out8 43 80", "in8 42", "in8 42"};

// Port 0x61 is read and written back with the speaker bit cleared and the gate bit set; the
// accesses after those two.
std::vector<PortAccess> AfterStartingTimer2(const std::vector<PortAccess>& accesses) {
    EXPECT_GE(accesses.size(), 2u);
    if (accesses.size() < 2) return {};
    EXPECT_SAME_SEQUENCE(Shape({accesses[0]}), std::vector<std::string>{"in8 61"});
    EXPECT_EQ(accesses[1],
              (PortAccess{accesses[1].ns, true, 8, 0x61, (accesses[0].value & ~0x02u) | 0x01u}));
    return {accesses.begin() + 2, accesses.end()};
}

uint64_t NsForTicks(double ticks) {
    return static_cast<uint64_t>(std::ceil(ticks * 1e9 / board::IntervalTimer::kInputHz));
}

TEST_F(RegisterAccess, LongDelayOfZeroReturnsAfterLoadingTheTimer) {
    auto accesses = Record([] { ruziru::LongDelay(0); });
    EXPECT_SAME_SEQUENCE(Shape(AfterStartingTimer2(accesses)), kLongSetup);
}

TEST_F(RegisterAccess, LongDelayLeavesTheTimerRunningAndTheSpeakerSilent) {
    PortWrite8(0x61, 0x03);
    ruziru::LongDelay(1);
    const board::IntervalTimer& timer = board().timer();
    EXPECT_TRUE(timer.gate());
    EXPECT_EQ(timer.control_port() & 0x02, 0);
    EXPECT_EQ(timer.mode(), 3);
    EXPECT_EQ(timer.reload(), 1360u);
}

// A unit is two reloads of 680 input clocks. The delay ends at the first latch after the last
// reload, so it lasts the units' time and at most one poll of the counter more.
class LongDelayLength : public RegisterAccess, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(LongDelayLength, LastsItsUnitsWithinOnePoll) {
    const uint32_t units = GetParam();
    auto accesses = Record([&] { ruziru::LongDelay(units); });
    ASSERT_GT(accesses.size(), kLongSetup.size());
    AfterStartingTimer2(accesses);
    const uint64_t loaded = accesses[4].ns;  // the high byte of the reload starts the count
    const uint64_t last_latch = accesses[accesses.size() - 3].ns;
    const uint64_t expected = NsForTicks(units * 2 * 680.0);
    const uint64_t poll = 3 * board().bus_ns();
    EXPECT_GE(last_latch - loaded, expected);
    EXPECT_LT(last_latch - loaded, expected + poll);
    EXPECT_NEAR((last_latch - loaded) / double(units), 1139800, 3000);
}

INSTANTIATE_TEST_SUITE_P(RegisterAccess, LongDelayLength, ::testing::Values(1u, 2u, 4u));

// On a bus fast enough that the counter stands still between two latches, an equal reading
// counts as a reload: the delay then ends after three polls.
TEST_F(RegisterAccess, LongDelayCountsAnUnchangedReadingAsAReload) {
    board::BoardOptions fast;
    fast.bus_ns = 100;
    MakeBoard(fast);
    auto accesses = Record([] { ruziru::LongDelay(1); });
    std::vector<std::string> expected = kLongSetup;
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), kPoll.begin(), kPoll.end());
    EXPECT_SAME_SEQUENCE(Shape(AfterStartingTimer2(accesses)), expected);
    for (size_t i = 5; i < accesses.size(); i += 3) {
        EXPECT_EQ(accesses[i + 1].value, 0x50u);
        EXPECT_EQ(accesses[i + 2].value, 0x05u);
    }
}

TEST_F(RegisterAccess, ShortDelayOfZeroLatchesOnce) {
    std::vector<std::string> expected = {"out8 43 b6", "out8 42 ff", "out8 42 ff", "in8 42",
                                         "in8 42"};
    expected.insert(expected.end(), kPoll.begin(), kPoll.end());
    EXPECT_SAME_SEQUENCE(Shape(AfterStartingTimer2(Record([] { ruziru::ShortDelay(0); }))),
                         expected);
}

// A unit is 27 counts, 13.5 input clocks. 5000 units span two reloads of the free-running
// counter: each costs only the small distance it really moved.
class ShortDelayLength : public RegisterAccess, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(ShortDelayLength, LastsItsUnitsWithinOnePoll) {
    const uint32_t units = GetParam();
    auto accesses = Record([&] { ruziru::ShortDelay(units); });
    ASSERT_GE(accesses.size(), 10u);
    AfterStartingTimer2(accesses);
    EXPECT_SAME_SEQUENCE(Shape({accesses.end() - 3, accesses.end()}), kPoll);
    const uint64_t first_read = accesses[5].ns;
    const uint64_t last_latch = accesses[accesses.size() - 3].ns;
    const uint64_t expected = NsForTicks(units * 13.5);
    // The counter runs through 0xFFFE values a half period, so the modular distance over a
    // reload is one input clock longer than the time that passed.
    const uint64_t reloads = static_cast<uint64_t>(units * 13.5 / 0x7FFF);
    const uint64_t tick = NsForTicks(1) * (reloads + 1);
    const uint64_t poll = 3 * board().bus_ns();
    EXPECT_GE(last_latch - first_read + tick, expected);
    EXPECT_LT(last_latch - first_read, expected + poll + tick);
}

INSTANTIATE_TEST_SUITE_P(RegisterAccess, ShortDelayLength, ::testing::Values(1u, 10u, 100u, 5000u));

// ShortDelay as the timer's documentation gives it, with nothing that ends it on a broken
// timer: on a working one the library's wait must make exactly its accesses, at every bus time.
void UnguardedShortDelay(uint32_t units) {
    PortWrite8(0x61, static_cast<uint8_t>((PortRead8(0x61) & ~0x02) | 0x01));
    PortWrite8(0x43, 0xB6);
    PortWrite8(0x42, 0xFF);
    PortWrite8(0x42, 0xFF);
    uint16_t previous = static_cast<uint16_t>(PortRead8(0x42) | PortRead8(0x42) << 8);
    int32_t remaining = static_cast<int32_t>(27 * units);
    do {
        PortWrite8(0x43, 0x80);
        uint16_t current = static_cast<uint16_t>(PortRead8(0x42) | PortRead8(0x42) << 8);
        remaining -= static_cast<int16_t>(static_cast<uint16_t>(previous - current));
        previous = current;
    } while (remaining > 0);
}

TEST_F(RegisterAccess, ShortDelayOnAWorkingTimerMakesTheAccessesOfThePlainWait) {
    std::vector<uint32_t> bus_times = {97, 279, 280, 281, 838, 1000, 4567, 33333, 100000};
    for (uint32_t ns = 10; ns <= 40; ++ns)
        bus_times.push_back(ns);
    for (uint32_t bus_ns : bus_times) {
        for (uint32_t units : {0u, 1u, 10u}) {
            SCOPED_TRACE(testing::Message() << bus_ns << " ns a bus access, " << units << " units");
            board::BoardOptions options;
            options.bus_ns = bus_ns;
            MakeBoard(options);
            auto plain = Record([&] { UnguardedShortDelay(units); });
            MakeBoard(options);
            EXPECT_SAME_SEQUENCE(Record([&] { ruziru::ShortDelay(units); }), plain);
        }
    }
}

// A channel that stands still at its loaded count, or counts upward: every delay ends as if it
// had elapsed, in a bounded number of accesses whatever the bus time. ShortDelay stops after
// 64 readings that did not move down; LongDelay takes each such reading for a reload (all but
// the first, which follows no reading: 2 x units + 1 readings when frozen; counting upward,
// the counter drops back once a half period, at the slowest bus every other reading).
struct BrokenTimerDelay {
    const char* name;
    board::TimerFault fault;
    bool long_delay;
    uint32_t units;
    uint32_t most_accesses;  // the timer set-up included
};

// clang-format off
const BrokenTimerDelay kBrokenTimerDelays[] = {
    {"FrozenShort1",       board::TimerFault::Frozen,    false, 1,          7 + 3 * 64},
    {"FrozenShortMany",    board::TimerFault::Frozen,    false, 1'000'000,  7 + 3 * 64},
    {"FrozenLong1",        board::TimerFault::Frozen,    true,  1,          5 + 3 * 3},
    {"FrozenLong4",        board::TimerFault::Frozen,    true,  4,          5 + 3 * 9},
    {"BackwardsShort1",    board::TimerFault::Backwards, false, 1,          7 + 3 * 64},
    {"BackwardsShortMany", board::TimerFault::Backwards, false, 1'000'000,  7 + 3 * 64},
    {"BackwardsLong1",     board::TimerFault::Backwards, true,  1,          5 + 3 * 5},
    {"BackwardsLong4",     board::TimerFault::Backwards, true,  4,          5 + 3 * 17},
};
// clang-format on

void PrintTo(const BrokenTimerDelay& c, std::ostream* os) {
    *os << c.name;
}

class BrokenTimer : public RegisterAccess,
                    public ::testing::WithParamInterface<BrokenTimerDelay> {};

TEST_P(BrokenTimer, DelayEndsWithinItsBound) {
    const BrokenTimerDelay& c = GetParam();
    for (uint32_t bus_ns : {10u, 1000u, 100000u}) {
        SCOPED_TRACE(testing::Message() << bus_ns << " ns a bus access");
        board::BoardOptions options;
        options.bus_ns = bus_ns;
        options.timer_fault = c.fault;
        MakeBoard(options);
        const uint64_t start = board().now_ns();
        auto accesses = Record([&] {
            if (c.long_delay)
                ruziru::LongDelay(c.units);
            else
                ruziru::ShortDelay(c.units);
        });
        EXPECT_LE(accesses.size(), c.most_accesses);
        EXPECT_EQ(board().now_ns() - start, accesses.size() * uint64_t{bus_ns});
        EXPECT_SAME_SEQUENCE(Shape({accesses.end() - 3, accesses.end()}), kPoll);
        if (c.fault == board::TimerFault::Frozen) {
            EXPECT_EQ(accesses.size(), c.most_accesses);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RegisterAccess, BrokenTimer, ::testing::ValuesIn(kBrokenTimerDelays),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
