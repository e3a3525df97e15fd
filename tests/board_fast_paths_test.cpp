// The board's quick ways to its answers give what the plain ways give: the firmware's nearest
// synthesiser setting against a walk through every setting; the interval timer's counter,
// carried forward from one reading to the next, against its count from the load; the timer's
// and the VGA's busiest ports reached directly against the port table; the display timing the
// status ports keep against a fresh decode of the registers; the two-wire bus's kept levels
// against the lines taken afresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "board/board.h"
#include "board/display_timing.h"
#include "board/fixed_point.h"
#include "board/interval_timer.h"
#include "board/register_window.h"
#include "board/synthesiser_search.h"
#include "board/tv_encoder.h"
#include "board/two_wire_bus.h"
#include "board/vga.h"
#include "first_difference.h"
#include "hw/crtc.h"
#include "hw/delays.h"
#include "hw/register_window.h"
#include "platform/platform.h"
#include "tv/i2c_bus.h"

namespace {

using board::RegisterWindow;
using board::SynthesiserSetting;

// Every M, N and P in that order; the first of the nearest wins.
SynthesiserSetting NearestByWalkingEverySetting(uint32_t wanted_hz) {
    const uint32_t wanted =
        std::clamp(wanted_hz, board::kSynthesiserMinHz, board::kSynthesiserMaxHz);
    SynthesiserSetting best;
    uint32_t best_distance = UINT32_MAX;
    for (uint32_t m = 15; m <= 45; ++m)
        for (uint32_t n = 1; n <= 255; ++n)
            for (uint32_t p = 0; p <= 4; ++p) {
                const uint32_t hz = RegisterWindow::decode_synthesiser(p << 16 | n << 8 | m);
                if (hz < board::kSynthesiserMinHz || hz > board::kSynthesiserMaxHz) continue;
                const uint32_t distance = hz > wanted ? hz - wanted : wanted - hz;
                if (distance >= best_distance) continue;
                best = {m, n, p, hz};
                best_distance = distance;
            }
    return best;
}

TEST(BoardFastPaths, NearestSynthesiserSettingIsTheFirstNearestOfAllSettings) {
    std::vector<uint32_t> wanted = {0,         1,         3999999,   4000000,   4000001,
                                    25175000,  40000000,  65000000,  205999999, 206000000,
                                    206000001, 300000000, UINT32_MAX};
    // Across the range, on a step that meets no pattern of the reference.
    for (uint32_t hz = 4000000; hz <= 206000000; hz += 404041)
        wanted.push_back(hz);
    // Outputs themselves, and the points halfway between neighbouring outputs of one M and P,
    // where two settings are equally near and the order decides; M 30 and 44 make the outputs
    // of M 15 and 22 one P higher, which come first.
    for (uint32_t m : {15u, 16u, 22u, 29u, 30u, 44u, 45u})
        for (uint32_t p = 0; p <= 4; ++p)
            for (uint32_t n : {20u, 77u, 128u, 254u}) {
                const uint32_t low = RegisterWindow::decode_synthesiser(p << 16 | n << 8 | m);
                const uint32_t high =
                    RegisterWindow::decode_synthesiser(p << 16 | (n + 1) << 8 | m);
                wanted.insert(wanted.end(), {low, high, low + (high - low) / 2});
            }
    for (uint32_t hz : wanted) {
        SCOPED_TRACE(hz);
        const SynthesiserSetting expected = NearestByWalkingEverySetting(hz);
        const SynthesiserSetting found = board::nearest_synthesiser_setting(hz);
        EXPECT_EQ(found.word(), expected.word());
        EXPECT_EQ(found.hz, expected.hz);
    }
}

// The 64-bit fractions of the clock arithmetic, worked from 32-bit products, against values
// known by hand and, where the compiler has one, the 128-bit product.
TEST(BoardFastPaths, FixedPointProductsAreExact) {
    static_assert(board::scaled_fraction(1, 2) == uint64_t{1} << 63);
    static_assert(board::scaled_fraction(1, 3) == 0x5555555555555555);
    static_assert(board::scaled_fraction(999999999, 1000000000) == 0xFFFFFFFBB47D05F6);
    struct Case {
        uint64_t a, b, high;
    };
    for (const Case c : {Case{0, UINT64_MAX, 0}, Case{uint64_t{1} << 32, uint64_t{1} << 32, 1},
                         Case{UINT64_MAX, UINT64_MAX, UINT64_MAX - 1}, Case{UINT64_MAX, 2, 1},
                         Case{0xFFFFFFFF, 0xFFFFFFFF, 0},
                         Case{0x123456789ABCDEF0, 0x0FEDCBA987654321, 0x0121FA00AD77D742}})
        EXPECT_EQ(board::multiply_high(c.a, c.b), c.high) << c.a << " x " << c.b;
    // A factor below 2^32 takes two products: the same high word, at the edges and at random.
    for (const Case c : {Case{0, UINT64_MAX, 0}, Case{0xFFFFFFFF, UINT64_MAX, 0xFFFFFFFE},
                         Case{0xFFFFFFFF, 0xFFFFFFFF, 0}, Case{1, UINT64_MAX, 0},
                         Case{0x9ABCDEF0, 0x0FEDCBA987654321, 0x09A0CD04}})
        EXPECT_EQ(board::multiply_high_short(static_cast<uint32_t>(c.a), c.b), c.high)
            << c.a << " x " << c.b;
    uint64_t x = 0x9E3779B97F4A7C15;
    for (int i = 0; i < 100000; ++i) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        const uint64_t y = x * 0xD1B54A32D192ED03 >> (i % 64);
        ASSERT_EQ(board::multiply_high_short(static_cast<uint32_t>(x >> (i % 32)), y),
                  board::multiply_high(x >> (i % 32) & 0xFFFFFFFF, y));
#ifdef __SIZEOF_INT128__
        ASSERT_EQ(board::multiply_high(x, y),
                  static_cast<uint64_t>(static_cast<unsigned __int128>(x) * y >> 64));
#endif
    }
}

// Input clocks in a time: the floor of ns x 1,193,182 / 1e9, also where the fraction is at its
// largest (ns x 596,591 one below a multiple of 5e8) just under and over 2^35 ns; and the
// refresh requests in it, one every 18 clocks.
TEST(BoardFastPaths, TicksAndRefreshesInATimeAreTheFloorOfItsClocks) {
    auto exact = [](uint64_t ns) {
        const uint64_t hz = board::IntervalTimer::kInputHz;
        return ns / 1000000000 * hz + ns % 1000000000 * hz / 1000000000;
    };
    std::vector<uint64_t> times = {0,           1,           837,         838,         1000,
                                   999999999,   1000000000,  32978437489, 33478437489, 33978437489,
                                   34359738367, 34359738368, 34838175857, 47478437489, UINT64_MAX};
    for (uint64_t ns = 0; ns < 200000; ns += 7)
        times.push_back(ns);
    uint64_t x = 0x9E3779B97F4A7C15;  // xorshift, over the whole 64-bit range and below 2^35
    for (int i = 0; i < 20000; ++i) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        times.insert(times.end(), {x, x >> 29});
    }
    // The memory refresh's bit of port 0x61 flips every 18 ticks, also where the product of
    // its quick way leaves 64 bits.
    const uint64_t product_limit = UINT64_MAX / (board::IntervalTimer::kInputHz / 2);
    times.insert(times.end(), {product_limit - 1, product_limit, product_limit + 1});
    for (uint64_t ns : times) {
        ASSERT_EQ(board::IntervalTimer::ticks_in(ns), exact(ns)) << ns << " ns";
        ASSERT_EQ(board::IntervalTimer::refresh_toggle_at(ns), exact(ns) / 18 % 2 != 0)
            << ns << " ns";
    }
}

// The refresh bit carried forward from one reading to the next, at steps below, at and over the
// longest it carries, and across the point where its product leaves 64 bits, against the floor.
TEST(BoardFastPaths, RefreshToggleCarriedForwardIsTheFloorOfItsClocks) {
    board::Board b;
    auto step = [&b](uint64_t ns) {
        b.advance_ns(ns);
        ASSERT_EQ(b.timer().refresh_toggle(), board::IntervalTimer::refresh_toggle_at(b.now_ns()))
            << b.now_ns() << " ns";
    };
    // Steps within the carried way (below 45 us, passing up to three requests) and past it.
    for (uint64_t ns :
         {0, 1, 837, 4095, 4096, 4097, 15085, 15086, 30171, 30172, 44999, 45000, 45001, 1000000})
        step(ns);
    uint64_t x = 0x2545F4914F6CDD1D;
    for (int i = 0; i < 200000; ++i) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        step(x % 64 == 0 ? x % 100000000 : x % 2 == 0 ? x % 4200 : x % 46000);
    }
    const uint64_t product_limit = UINT64_MAX / (board::IntervalTimer::kInputHz / 2);
    step(product_limit - 3 - b.now_ns());
    for (int i = 0; i < 6; ++i)
        step(1);
    for (int i = 0; i < 20; ++i)
        step(100000000);
}

// Counter readings and the output at steps short and long against the count since the load:
// mode 3 falls by 2 a tick and reloads every half period, mode 2 falls by 1 and reloads every
// period. The output is read before the counter in one round, after it in the others.
TEST(BoardFastPaths, TimerCounterFollowsTheCountFromTheLoad) {
    struct Case {
        uint8_t command;
        uint32_t reload;
    };
    for (const Case c : {Case{0xB6, 0xFFFF}, Case{0xB6, 0x0550}, Case{0xB4, 0x1234}}) {
        SCOPED_TRACE(c.reload);
        board::Board b;
        board::IntervalTimer& timer = b.timer();
        b.out(0x61, 8, 0x01);  // gate on
        b.out(0x43, 8, c.command);
        b.out(0x42, 8, c.reload & 0xFF);
        const uint64_t loaded_ns = b.now_ns();  // the count starts with the high byte
        b.out(0x42, 8, c.reload >> 8);
        // Steps short, just under, at and over one reload period, and far beyond: the count
        // runs past 2^32 ns and 2^35 ns since the load.
        const uint64_t period = c.command == 0xB6 ? c.reload / 2 : c.reload;
        auto ns = [](uint64_t ticks) {
            return ticks * 1000000000 / board::IntervalTimer::kInputHz;
        };
        const uint64_t steps_ns[] = {1000,
                                     3000,
                                     7,
                                     0,
                                     ns(period - 3),
                                     ns(period / 2),
                                     ns(period),
                                     ns(period + 1),
                                     ns(2 * period - 1),
                                     ns(period - 1),
                                     5000000000,
                                     11000,
                                     40000000000};
        for (int round = 0; round < 3; ++round)
            for (uint64_t step : steps_ns) {
                b.advance_ns(step);
                const uint64_t ticks = board::IntervalTimer::ticks_in(b.now_ns() - loaded_ns);
                const uint32_t expected = c.command == 0xB6
                                              ? (c.reload & ~1u) - 2 * (ticks % (c.reload / 2))
                                              : c.reload - ticks % c.reload;
                // The output is high through the first half of each square-wave period.
                const bool high = c.command != 0xB6 || ticks % (c.reload & ~1u) < c.reload / 2;
                if (round == 1) {
                    ASSERT_EQ(timer.output(), high) << "at " << b.now_ns() << " ns";
                }
                ASSERT_EQ(timer.counter(), expected) << "at " << b.now_ns() << " ns";
                if (round != 1) {
                    ASSERT_EQ(timer.output(), high) << "at " << b.now_ns() << " ns";
                }
            }
    }
}

// What a run of timer accesses reads, and the board's count and clock after it: commands of
// each byte order and mode, latches, counts, the gate, reads at several distances, and the
// library's delays. A traced board takes every access through the port table.
struct TimerRun {
    std::vector<uint8_t> reads;
    uint64_t accesses;
    uint64_t ns;
    bool operator==(const TimerRun&) const = default;
};

TimerRun RunTimerAccesses(bool traced) {
    board::Board b;
    b.trace().set_recording(traced);
    auto attached = b.attach();
    TimerRun run;
    auto read = [&](uint16_t port) { run.reads.push_back(PortRead8(port)); };
    PortWrite8(0x61, 0x01);
    for (uint8_t command : {0xB6, 0xB4, 0xB0, 0x96, 0xA6}) {
        PortWrite8(0x43, command);
        PortWrite8(0x42, 0x34);
        if ((command & 0x30) == 0x30) PortWrite8(0x42, 0x12);
        for (uint64_t pause : {0, 1, 700, 3000, 11000, 200000, 5000000}) {
            b.advance_ns(pause);
            read(0x42);
            PortWrite8(0x43, 0x80);  // latch, then more reads than the latch holds
            read(0x42);
            b.advance_ns(pause);
            read(0x42);
            read(0x42);
            read(0x61);
        }
        PortWrite8(0x43, 0x40);  // another channel's command: ignored
        PortWrite8(0x61, 0x00);  // gate off and on again
        read(0x42);
        PortWrite8(0x61, 0x01);
        read(0x42);
    }
    ruziru::ShortDelay(3);
    ruziru::LongDelay(2);
    read(0x42);
    run.accesses = b.port_accesses();
    run.ns = b.now_ns();
    return run;
}

TEST(BoardFastPaths, TimerPortsReachedDirectlyAnswerAsThroughThePortTable) {
    const TimerRun direct = RunTimerAccesses(false);
    const TimerRun plain = RunTimerAccesses(true);
    EXPECT_SAME_SEQUENCE(direct.reads, plain.reads);
    EXPECT_EQ(direct.accesses, plain.accesses);
    EXPECT_EQ(direct.ns, plain.ns);
}

// The CRTC's index and data and the DAC's data writes, reached directly, against the port
// table: protected and locked CRTC writes, the bus lines and their sense, the palette with its
// background entry changed and its position wrapping, the comparator after the change, and
// 16-bit writes, which take the low byte either way.
struct VgaRun {
    std::vector<uint8_t> reads;
    std::array<uint8_t, 256> crtc;
    std::array<uint8_t, 768> palette;
    uint64_t accesses;
    uint64_t ns;
    bool operator==(const VgaRun&) const = default;
};

VgaRun RunVgaAccesses(bool traced) {
    board::Board b;
    b.trace().set_recording(traced);
    auto attached = b.attach();
    VgaRun run;
    auto read_crtc = [&](uint8_t index) {
        PortWrite8(0x3D4, index);
        run.reads.push_back(PortRead8(0x3D5));
    };
    auto write_crtc = [&](uint8_t index, uint8_t value) {
        PortWrite8(0x3D4, index);
        PortWrite8(0x3D5, value);
    };
    for (uint8_t index : {0x00, 0x07, 0x11, 0x19, 0x38, 0x3E, 0x3F})
        write_crtc(index, 0x5A);  // protected and locked
    for (uint8_t index : {0x00, 0x07, 0x11, 0x19, 0x3E, 0x3F})
        read_crtc(index);
    write_crtc(0x11, 0x0C);
    PortWrite8(0x3C4, 6);
    PortWrite8(0x3C5, 0x57);
    for (uint8_t lines : {0x30, 0x10, 0x00, 0x20, 0x30}) {
        write_crtc(0x3F, lines);
        read_crtc(0x3E);
    }
    write_crtc(0x00, 0x7F);
    write_crtc(0x19, 0x42);
    PortWrite16(0x3D4, 0x1207);
    PortWrite16(0x3D5, 0x3412);
    read_crtc(0x07);
    PortWrite8(0x3C8, 0xFF);
    for (unsigned i = 0; i < 9; ++i)
        PortWrite8(0x3C9, static_cast<uint8_t>(i * 7));  // past the last entry, onto entry 0
    PortWrite8(0x3C8, 0);
    for (uint8_t level : {0x3F, 0x3F, 0x00, 0x00, 0x00, 0x3F})
        PortWrite8(0x3C9, level);
    PortWrite16(0x3C9, 0x2A15);
    for (uint64_t pause : {0, 1000, 20000, 5000000}) {
        b.advance_ns(pause);
        run.reads.push_back(PortRead8(0x3C2));
        run.reads.push_back(PortRead8(0x3DA));
        run.reads.push_back(PortRead8(0x3C8));
    }
    PortWrite8(0x3C7, 0);
    for (unsigned i = 0; i < 9; ++i)
        run.reads.push_back(PortRead8(0x3C9));
    run.crtc = b.vga().crtc_registers();
    run.palette = b.vga().palette();
    run.accesses = b.port_accesses();
    run.ns = b.now_ns();
    return run;
}

TEST(BoardFastPaths, VgaPortsReachedDirectlyAnswerAsThroughThePortTable) {
    const VgaRun direct = RunVgaAccesses(false);
    const VgaRun plain = RunVgaAccesses(true);
    EXPECT_SAME_SEQUENCE(direct.reads, plain.reads);
    EXPECT_SAME_SEQUENCE(direct.crtc, plain.crtc);
    EXPECT_SAME_SEQUENCE(direct.palette, plain.palette);
    EXPECT_EQ(direct.accesses, plain.accesses);
    EXPECT_EQ(direct.ns, plain.ns);
}

// After every kind of change of the CRTC and the pixel synthesiser (through the ports, by the
// firmware, refused by the protection), the timing the status ports use is the one decoded
// afresh.
TEST(BoardFastPaths, KeptDisplayTimingIsTheRegistersDecodedAfresh) {
    board::Board b;
    auto attached = b.attach();
    TimingContext context{};
    board::Vga& vga = b.vga();
    auto check = [&](const char* after) {
        SCOPED_TRACE(after);
        (void)PortRead8(0x3DA);
        EXPECT_EQ(vga.display_timing(), board::programmed_display_timing(b));
    };
    check("power-on");
    PortWrite8(0x3D4, 0x00);
    PortWrite8(0x3D5, 0x7F);
    check("a protected write");
    ruziru::UnlockExtendedRegisters(&context);
    ruziru::WriteCrtc(&context, 0x00, 0x7F);
    check("the horizontal total");
    ruziru::WriteCrtc(&context, 0x12, 0x57);
    check("the vertical display end");
    ruziru::WriteCrtc(&context, 0x09, 0xC0);
    check("double scan");
    ruziru::WriteWindow32(&context, 0x680508, 0x00E610);
    check("the pixel synthesiser");
    ruziru::WriteWindow32(&context, 0x680508, 0);
    check("the synthesiser stopped");
    vga.firmware_write_crtc(0x06, 0x0B);
    check("a firmware CRTC write");
    b.window().firmware_write(0x680508, 0x02D31E);
    check("a firmware synthesiser write");
}

}  // namespace

// The two-wire bus keeps the levels of its last change and passes over a write that leaves the
// controller's bits as they were. After every line write of a register write and a two-byte
// read, each bit written as the library writes it (the clock pulled low again before the data
// moves), on an encoder that acknowledges, one that does not, one that holds the data line and
// none, the levels the bus reports are the controller's bits and the encoder's pull taken
// afresh, and the data line the library reads is that level.
TEST(BoardFastPaths, KeptBusLevelsAreTheLinesTakenAfresh) {
    struct Line {
        bool clock;  // the clock line, or the data line
        bool high;
    };
    std::vector<Line> lines;
    auto start = [&] { lines.insert(lines.end(), {{false, 1}, {true, 1}, {false, 0}, {true, 0}}); };
    auto stop = [&] { lines.insert(lines.end(), {{true, 0}, {false, 0}, {true, 1}, {false, 1}}); };
    auto bit = [&](bool high) {
        lines.insert(lines.end(), {{true, 0}, {false, high}, {true, 1}, {true, 0}});
    };
    auto released_bit = [&] { lines.insert(lines.end(), {{false, 1}, {true, 1}, {true, 0}}); };
    auto byte = [&](uint8_t value) {
        for (int i = 7; i >= 0; --i)
            bit((value >> i & 1) != 0);
        released_bit();  // the acknowledge
    };
    start();
    byte(0xEA);
    byte(0x08);
    byte(0x5A);
    start();
    byte(0xEB);
    for (bool last : {false, true}) {
        for (int i = 0; i < 8; ++i)
            released_bit();
        bit(last);
    }
    stop();

    board::BoardOptions nak, sda_low, without_encoder;
    nak.tv_fault = {board::TvFaultKind::Nak, 0};
    sda_low.tv_fault = {board::TvFaultKind::SdaLow, 0};
    without_encoder.tv_encoder = false;
    const std::pair<const char*, board::BoardOptions> boards[] = {
        {"encoder", {}}, {"nak", nak}, {"sda-low", sda_low}, {"no encoder", without_encoder}};
    for (const auto& [name, options] : boards) {
        SCOPED_TRACE(name);
        board::Board b(options);
        auto attached = b.attach();
        TimingContext context{};
        ruziru::UnlockExtendedRegisters(&context);
        auto check = [&](size_t step) {
            SCOPED_TRACE(step);
            const uint8_t master = b.vga().crtc(board::Vga::kBusLines);
            const bool sda = (master & 0x10) != 0 && !b.encoder().pulls_sda_low();
            EXPECT_EQ(b.bus().scl(), (master & 0x20) != 0);
            EXPECT_EQ(b.bus().sda(), sda);
            EXPECT_EQ(ruziru::GetSda(&context), sda ? 1u : 0u);
        };
        check(0);
        for (size_t step = 0; step < lines.size(); ++step) {
            const Line line = lines[step];
            (line.clock ? ruziru::SetScl : ruziru::SetSda)(&context, line.high ? 1 : 0);
            check(step + 1);
        }
        if (options.tv_encoder && options.tv_fault.kind == board::TvFaultKind::None) {
            EXPECT_EQ(b.encoder().registers()[8], 0x5A);
            EXPECT_EQ(b.encoder().reads(), 2u);
        }
    }
}

// The platform functions reach an untraced board in one test: that way must follow every
// attachment and every start and stop of a trace, or accesses would go unlogged, or to a board
// that is no longer attached.
TEST(BoardFastPaths, PlatformFunctionsFollowTheAttachmentAndTheTrace) {
    board::Board outer;
    board::Board inner;
    auto port_write = [] { PortWrite8(0x3D4, 0x11); };
    {
        auto outer_attached = outer.attach();
        port_write();
        outer.trace().set_recording(true);
        port_write();
        outer.trace().set_recording(false);
        port_write();
        EXPECT_EQ(outer.port_accesses(), 3u);
        EXPECT_EQ(outer.trace().recorded().size(), 1u);
        {
            inner.trace().set_recording(true);
            auto inner_attached = inner.attach();
            port_write();
            inner.trace().set_recording(false);
            EXPECT_EQ(PortRead8(0x3D5), inner.vga().crtc(0x11));
        }
        port_write();
        EXPECT_EQ(outer.port_accesses(), 4u);
        EXPECT_EQ(inner.port_accesses(), 2u);
        EXPECT_EQ(inner.trace().recorded().size(), 1u);
    }
    EXPECT_EQ(PortRead8(0x3D5), 0xFF);  // no board: an open bus
    port_write();
    EXPECT_EQ(outer.port_accesses(), 4u);
}
