// The monitor's report: the timing decoded from the board's registers, the line and frame rates
// rounded to hundredths, and the range check on the exact rates.
#include <gtest/gtest.h>

#include <string>

#include "board/board.h"
#include "board/monitor_report.h"
#include "board/register_window.h"
#include "board/vga.h"

namespace {

using board::DisplayTiming;
using board::MonitorReport;

DisplayTiming Timing(uint32_t h_total, uint32_t v_total, uint32_t clock) {
    DisplayTiming t;
    t.h_active = h_total * 3 / 4;
    t.h_total = h_total;
    t.v_active = v_total * 9 / 10;
    t.v_total = v_total;
    t.pixel_clock = clock;
    return t;
}

struct RateCase {
    std::string name;
    DisplayTiming timing;
    uint32_t line_centi_khz;
    uint32_t frame_centi_hz;
    bool in_range;
};

// A case prints as its name, so the test names stay short and the same in every build.
void PrintTo(const RateCase& c, std::ostream* os) {
    *os << c.name;
}

// Each limit of the default range (30-96 kHz, 50-160 Hz, 230 MHz) exactly on it and one Hz
// past it; the rates round to the nearest hundredth.
const RateCase kRates[] = {
    {"Record25OnItsSynthesiserClock", Timing(1056, 628, 40006679), 3789, 6033, true},
    {"LowestLineRate", Timing(1000, 500, 30000000), 3000, 6000, true},
    {"BelowLowestLineRate", Timing(1000, 500, 29999999), 3000, 6000, false},
    {"HighestLineRate", Timing(1000, 1000, 96000000), 9600, 9600, true},
    {"AboveHighestLineRate", Timing(1000, 1000, 96000001), 9600, 9600, false},
    {"LowestFrameRate", Timing(1000, 800, 40000000), 4000, 5000, true},
    {"BelowLowestFrameRate", Timing(1000, 800, 39999999), 4000, 5000, false},
    {"HighestFrameRate", Timing(500, 400, 32000000), 6400, 16000, true},
    {"AboveHighestFrameRate", Timing(500, 400, 32000001), 6400, 16000, false},
    {"HighestPixelClock", Timing(2400, 1000, 230000000), 9583, 9583, true},
    {"AbovePixelClock", Timing(2400, 1000, 230000001), 9583, 9583, false},
    {"StoppedClock", Timing(800, 525, 0), 0, 0, false},
    {"RoundsHalfUp", Timing(1000, 1000, 30005000), 3001, 3001, false},
};

class MonitorRates : public ::testing::TestWithParam<RateCase> {};

TEST_P(MonitorRates, RatesAndRange) {
    const RateCase& c = GetParam();
    const MonitorReport report = board::monitor_report(c.timing, true);
    EXPECT_EQ(report.line_centi_khz, c.line_centi_khz);
    EXPECT_EQ(report.frame_centi_hz, c.frame_centi_hz);
    EXPECT_EQ(report.in_range, c.in_range);
    EXPECT_EQ(report.timing, c.timing);
}

INSTANTIATE_TEST_SUITE_P(MonitorReport, MonitorRates, ::testing::ValuesIn(kRates),
                         [](const auto& case_info) { return case_info.param.name; });

TEST(MonitorReport, ARangeOfItsOwnDecides) {
    const DisplayTiming t = Timing(1000, 500, 40000000);  // 40 kHz, 80 Hz
    board::MonitorRange narrow;
    narrow.max_frame_hz = 75;
    EXPECT_TRUE(board::monitor_report(t, true).in_range);
    EXPECT_FALSE(board::monitor_report(t, true, narrow).in_range);
}

TEST(MonitorReport, ReadsTheBoardsRegistersAtPowerOn) {
    board::Board board;
    const MonitorReport report = board::monitor_report(board);
    EXPECT_TRUE(report.attached);
    const DisplayTiming expected{640, 800, 656, 96, 480, 525, 490, 2, false, 25176133};
    EXPECT_EQ(report.timing, expected);
    EXPECT_DOUBLE_EQ(report.line_khz(), 31.47);
    EXPECT_DOUBLE_EQ(report.frame_hz(), 59.94);
    EXPECT_TRUE(report.in_range);
}

TEST(MonitorReport, FollowsTheRegistersAndTellsWhetherAMonitorIsAttached) {
    board::BoardOptions options;
    options.monitor = false;
    board::Board board(options);
    // Record 25 (800 x 600 at 60 Hz) in the CRTC layout, the synthesiser at M 17, N 190, P 2,
    // double scan on.
    const std::pair<uint8_t, uint8_t> registers[] = {
        {0x00, 0x7F}, {0x01, 0x63}, {0x02, 0x63}, {0x03, 0x83}, {0x04, 0x69}, {0x05, 0x19},
        {0x06, 0x72}, {0x07, 0xF0}, {0x09, 0xE0}, {0x10, 0x59}, {0x11, 0x0D}, {0x12, 0x57},
        {0x15, 0x57}, {0x16, 0x73}, {0x1A, 0x06}, {0x25, 0x00}, {0x2D, 0x00},
    };
    for (auto [index, value] : registers)
        board.vga().firmware_write_crtc(index, value);
    board.window().firmware_write(board::RegisterWindow::kPixelSynthesiser, 0x02BE11);

    const MonitorReport report = board::monitor_report(board);
    EXPECT_FALSE(report.attached);
    const DisplayTiming expected{800, 1056, 840, 128, 600, 628, 601, 4, true, 40006679};
    EXPECT_EQ(report.timing, expected);
    EXPECT_DOUBLE_EQ(report.line_khz(), 37.89);
    EXPECT_DOUBLE_EQ(report.frame_hz(), 60.33);
    EXPECT_TRUE(report.in_range);
}

}  // namespace
