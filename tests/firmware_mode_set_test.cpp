// The board firmware's mode set, run by the miniport on MiniportSetMode: the timing it chooses
// for a request, the registers it writes (CRTC, line offset, pixel synthesiser) and what that
// costs, checked on the board's registers with the board's own decoder.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "board/board.h"
#include "board/display_timing.h"
#include "board/firmware_mode_set.h"
#include "board/miniport.h"
#include "board/register_window.h"
#include "board/synthesiser_search.h"
#include "board/vga.h"
#include "first_difference.h"

namespace {

using board::DisplayTiming;
using board::ModeSetRequest;

constexpr uint32_t kTv = 0x2;  // OutputFlags bit 1

ModeSetRequest Request(uint32_t width, uint32_t height, uint32_t bpp, uint32_t refresh,
                       uint32_t output_flags = 0, uint32_t pitch_bytes = 0) {
    return {width, height, bpp, 0, 0, pitch_bytes, refresh, output_flags};
}

uint32_t SendSetMode(board::Board& board, const ModeSetRequest& request) {
    uint32_t returned = 0;
    return board.miniport().control(board::Miniport::kSetMode, request.data(), 32, nullptr, 0,
                                    &returned);
}

struct TimingCase {
    std::string name;
    ModeSetRequest request;
    DisplayTiming seen;  // as the board's decoder reads the registers back
};

// A case prints as its name, so the test names stay short and the same in every build.
void PrintTo(const TimingCase& c, std::ostream* os) {
    *os << c.name;
}

// Monitor modes: the VESA CVT timings (cvt WIDTH HEIGHT RATE), the clock the nearest the
// synthesiser makes; short pictures scanned twice; TV modes: the firmware's TV frames.
const TimingCase kTimings[] = {
    {"Cvt800x600At60",
     Request(800, 600, 16, 60),
     {800, 1024, 832, 80, 600, 624, 603, 4, false, 38249995}},
    {"Cvt1024x768At60",
     Request(1024, 768, 8, 60),
     {1024, 1328, 1072, 104, 768, 798, 771, 4, false, 63498015}},
    {"NoRateIsSixtyHz",
     Request(1920, 1200, 16, 0x1000),
     {1920, 2592, 2056, 200, 1200, 1245, 1203, 6, false, 193295430}},
    {"ClockAboveTheSynthesiserGetsItsNearest",
     Request(1920, 1200, 16, 75),
     {1920, 2608, 2064, 200, 1200, 1255, 1203, 6, false, 205823837}},
    {"ShortPictureScannedTwice",
     Request(320, 200, 8, 75),
     {320, 400, 336, 24, 400, 421, 403, 10, true, 12488634}},
    {"TvSixtyHzSystem",
     Request(640, 480, 16, 60, kTv),
     {640, 800, 656, 80, 480, 525, 482, 3, false, 25176133}},
    {"TvFiftyHzLargePicture",
     Request(800, 600, 32, 50, kTv),
     {800, 1000, 816, 96, 600, 750, 602, 3, false, 37499995}},
    {"TvShortPictureScannedTwice",
     Request(320, 200, 8, 60, kTv),
     {320, 400, 336, 40, 400, 525, 402, 3, true, 12588066}},
};

class FirmwareTimings : public ::testing::TestWithParam<TimingCase> {};

TEST_P(FirmwareTimings, MonitorSeesTheFirmwaresTiming) {
    board::Board board;
    ASSERT_EQ(SendSetMode(board, GetParam().request), board::Miniport::kStatusSuccess);
    EXPECT_EQ(board::programmed_display_timing(board), GetParam().seen);
}

INSTANTIATE_TEST_SUITE_P(FirmwareModeSet, FirmwareTimings, ::testing::ValuesIn(kTimings),
                         [](const auto& case_info) { return case_info.param.name; });

TEST(FirmwareModeSet, ClockSearchFindsTheNearestOutputWithinRange) {
    struct Case {
        uint32_t wanted;
        uint32_t m, n, p, hz;
    };
    // Found by trying every M, N and P; 1 Hz and 300 MHz lie outside the synthesiser's range.
    const Case cases[] = {
        {38250000, 35, 187, 1, 38249995},
        {25000000, 45, 157, 1, 24977269},
        {1, 17, 19, 2, 4000667},
        {300000000, 16, 230, 0, 205823837},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted);
        const board::SynthesiserSetting s = board::nearest_synthesiser_setting(c.wanted);
        EXPECT_EQ(s.m, c.m);
        EXPECT_EQ(s.n, c.n);
        EXPECT_EQ(s.p, c.p);
        EXPECT_EQ(s.hz, c.hz);
        EXPECT_EQ(board::RegisterWindow::decode_synthesiser(s.word()), c.hz);
    }
}

TEST(FirmwareModeSet, LineOffsetFollowsThePitch) {
    struct Case {
        ModeSetRequest request;
        bool double_words;  // CRTC 0x14 bit 6
        uint32_t offset;
    };
    const Case cases[] = {
        {Request(800, 600, 16, 60, 0, 1600), false, 200},
        {Request(1920, 1200, 32, 60, 0, 7680), false, 960},
        {Request(1920, 1200, 32, 60, 0, 7680), true, 480},
        // Without PitchBytes the pitch in pixels, or else the width, makes the line.
        {{1024, 768, 32, 1280, 0, 0, 60, 0}, false, 640},
        {Request(1024, 768, 16, 60), false, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        board::Board board;
        board.vga().firmware_write_crtc(0x14, c.double_words ? 0x40 : 0x00);
        board.vga().firmware_write_crtc(0x19, 0x1F);  // bits 0-4 belong to other functions
        ASSERT_EQ(SendSetMode(board, c.request), board::Miniport::kStatusSuccess);
        EXPECT_EQ(board.vga().crtc(0x13), c.offset & 0xFF);
        EXPECT_EQ(board.vga().crtc(0x19), ((c.offset >> 8) << 5) | 0x1F);
    }
}

TEST(FirmwareModeSet, KeepsOtherFunctionsBitsAndProtectsTheTimingAgain) {
    board::Board board;
    // Line compare bits 8 and 9, the refresh and interrupt bits of 0x11, and the extension
    // registers' other bits, as something else set them.
    const std::array<std::pair<uint8_t, uint8_t>, 5> other = {
        {{0x07, 0x10}, {0x09, 0x40}, {0x11, 0x70}, {0x1A, 0xF9}, {0x25, 0xE0}}};
    for (auto [index, bits] : other)
        board.vga().firmware_write_crtc(index, bits);
    ASSERT_EQ(SendSetMode(board, Request(1280, 1024, 8, 60)), board::Miniport::kStatusSuccess);
    for (auto [index, bits] : other) {
        SCOPED_TRACE(index);
        EXPECT_EQ(board.vga().crtc(index) & bits, bits);
    }
    EXPECT_TRUE(board.vga().timing_protected());
    EXPECT_EQ(board.vga().crtc(0x1A) & 0x06, 0x02);  // 1280 wide: bit 2 clear
    EXPECT_EQ(board.vga().crtc(0x09) & 0x80, 0);     // not double scanned
}

TEST(FirmwareModeSet, EachRegisterWrittenCostsOneAccessAndIsNotTraced) {
    board::Board board;
    board.trace().set_recording(true);
    const uint64_t accesses = board.port_accesses();
    const uint64_t ns = board.now_ns();
    ASSERT_EQ(SendSetMode(board, Request(800, 600, 16, 60)), board::Miniport::kStatusSuccess);
    // 17 timing registers, the two line offset registers and the pixel synthesiser.
    EXPECT_EQ(board.port_accesses() - accesses, 20u);
    EXPECT_EQ(board.now_ns() - ns, 20u * board.bus_ns());
    EXPECT_TRUE(board.trace().recorded().empty());
}

TEST(FirmwareModeSet, RequestWithoutATimingIsRefusedAndWritesNothing) {
    const ModeSetRequest refused[] = {
        Request(0, 480, 8, 60),    Request(640, 0, 8, 60),         Request(4104, 480, 8, 60),
        Request(640, 2048, 8, 60), Request(1024, 768, 8, 60, kTv),  // no TV frame holds 768 lines
    };
    for (const ModeSetRequest& request : refused) {
        SCOPED_TRACE(::testing::PrintToString(request));
        board::Board board;
        const auto crtc = board.vga().crtc_registers();
        const uint32_t pll = board.window().reg(board::RegisterWindow::kPixelSynthesiser);
        const uint64_t accesses = board.port_accesses();
        EXPECT_EQ(SendSetMode(board, request), board::Miniport::kStatusInvalidParameter);
        EXPECT_SAME_SEQUENCE(board.vga().crtc_registers(), crtc);
        EXPECT_EQ(board.window().reg(board::RegisterWindow::kPixelSynthesiser), pll);
        EXPECT_EQ(board.port_accesses(), accesses);
        EXPECT_EQ(board.miniport().mode_sets().size(), 1u);  // still logged
    }
}

}  // namespace

// Without the board's firmware the mode set is answered and logged, and nothing is programmed.
TEST(FirmwareModeSet, RecordedModeSetsProgramNothing) {
    board::BoardOptions options;
    options.record_mode_sets = true;
    board::Board board(options);
    const auto crtc = board.vga().crtc_registers();
    const auto window = board.window().registers();
    const uint64_t accesses = board.port_accesses();
    const ModeSetRequest request = Request(800, 600, 16, 60);
    EXPECT_EQ(SendSetMode(board, request), board::Miniport::kStatusSuccess);
    EXPECT_SAME_SEQUENCE(board.vga().crtc_registers(), crtc);
    EXPECT_SAME_SEQUENCE(board.window().registers(), window);
    EXPECT_EQ(board.port_accesses(), accesses);
    ASSERT_EQ(board.miniport().mode_sets().size(), 1u);
    EXPECT_SAME_SEQUENCE(board.miniport().mode_sets()[0], request);
}
