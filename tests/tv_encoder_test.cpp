// The TV encoder seen from both sides: detection and the stored settings loaded at start, the
// board's encoder model (picture stepping, re-centring, connection sensing) and the waveform the
// board writes of its bus.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/miniport.h"
#include "board/tv_encoder.h"
#include "fixture.h"
#include "tool_support.h"
#include "tv/encoder_control.h"
#include "tv/encoder_registers.h"
#include "tv/tv_detect.h"
#include "tv_support.h"

namespace {

using testing_support::BoardTest;
using tv_support::BusStep;
using tv_support::BusSteps;
using tv_support::EncoderAccesses;
using tv_support::WithConnection;
using tv_support::WithFault;
using tv_support::WithoutEncoder;

// Each test calls Open to build a board with the options it needs, runs library code against it,
// and then reads the outcome from the context, from the board's encoder model or from the list of
// register accesses.
class TvEncoderTest : public BoardTest {
  protected:
    // A board and a context as Initialise leaves it before the probes: cleared, with the
    // miniport's handle.
    void Open(board::BoardOptions options = {}) {
        MakeBoard(std::move(options));
        context_ = TimingContext{};
        context_.MiniportHandle = board::Board::kMiniportHandle;
    }

    // Runs f while the bus is recorded and folds the recorded steps into one string per register
    // access: "R7=00" is a read of register 7 that gave 00, "W4=45" a write of 45 to register 4.
    // With long_waits the longer delays are listed too, as "D1" or "D4".
    std::vector<std::string> Accesses(const std::function<void()>& f, bool long_waits = false) {
        return EncoderAccesses(BusSteps(Record(f)), long_waits);
    }
};

TEST_F(TvEncoderTest, DetectionReadsRegister7ThenRegister11) {
    struct Case {
        const char* name;
        board::BoardOptions options;
        int identity = -1;  // register values set on the board's encoder, -1 as built
        int revision = -1;
        bool found;
        std::vector<std::string> accesses;
    };
    // Register 11 counts only by its low four bits: 0x17 & 0x0F is 7 and is accepted, 0x06 is not.
    // With the data line held low, register 7 reads the wanted 00, so it is the 00 from register
    // 11 that rejects the encoder.
    const Case cases[] = {
        {"expected encoder", {}, -1, -1, true, {"R7=00", "R11=07"}},
        {"only the low four bits of register 11 count", {}, -1, 0x17, true, {"R7=00", "R11=17"}},
        {"register 11 reads 6", {}, -1, 0x06, false, {"R7=00", "R11=06"}},
        {"register 7 not 0: register 11 not read", {}, 0x01, -1, false, {"R7=01"}},
        {"no encoder", WithoutEncoder(), -1, -1, false, {"? ea- 07- Sr", "? eb- ff- P"}},
        {"data line held low",
         WithFault(board::TvFaultKind::SdaLow),
         -1,
         -1,
         false,
         {"R7=00", "R11=00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.options);
        // Has to follow Open, which makes the board whose registers are changed here.
        if (c.identity >= 0) board().encoder().set_register(7, static_cast<uint8_t>(c.identity));
        if (c.revision >= 0) board().encoder().set_register(11, static_cast<uint8_t>(c.revision));
        EXPECT_SAME_SEQUENCE(Accesses([&] { ruziru::DetectTvEncoder(context()); }), c.accesses);
        // The whole flag word is compared, so a stray flag fails the case as well; Open has
        // cleared it beforehand.
        EXPECT_EQ(context()->DisplayFlags, c.found ? RUZIRU_DISPLAY_TV_ENCODER : 0u);
    }
}

TEST_F(TvEncoderTest, StoredSettingsAreReadInOrderOnlyWithAnEncoder) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, uint32_t>> numbers;
        bool encoder;
        uint8_t flicker, brightness, output;
    };
    // OutputControl joins contrast in bit 7 with the port in bits 0 and 1: nothing stored gives
    // 0x80 | 3 = 0x83, and contrast 0 leaves 0x03. Flicker 0x102 and brightness 0x150 are cut to 2
    // and 0x50 and port 0x201 to 1, while contrast 0x100 still counts as on although its low byte
    // is 0.
    const Case cases[] = {
        {"all missing", {}, true, 1, 69, 0x83},
        {"contrast 0 with port 3", {{"TvContrast", 0}, {"TvOutputPort", 3}}, true, 1, 69, 0x03},
        {"low bytes of the numbers",
         {{"TvFlickerFilter", 0x102},
          {"TvBrightness", 0x150},
          {"TvOutputPort", 0x201},
          {"TvContrast", 0x100}},
         true,
         2,
         0x50,
         0x81},
        {"no encoder: nothing read", {{"TvFlickerFilter", 3}}, false, 0xAA, 0xAA, 0xAA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board::BoardOptions options;
        options.numbers = c.numbers;
        Open(options);
        context()->DisplayFlags = c.encoder ? RUZIRU_DISPLAY_TV_ENCODER : 0;
        // Marker values tell the fields the loader sets from those it leaves alone. Register2
        // starts at 9 and must become 0 only when an encoder is present.
        context()->Tv = {0, 0, 0xAA, 9, 0xAA, 0xAA, {0, 0}, 0, 0};
        // Requests made while the board was being built must not count as the loader's.
        board().miniport().clear_requests();
        ruziru::LoadStoredTvSettings(context());

        std::vector<std::string> read;
        for (const auto& request : board().miniport().requests())
            if (request.code == board::Miniport::kReadValue)
                read.emplace_back(request.name.begin(), request.name.end());
        const std::vector<std::string> all = {"TvFlickerFilter", "TvBrightness", "TvOutputPort",
                                              "TvContrast"};
        EXPECT_SAME_SEQUENCE(read, c.encoder ? all : std::vector<std::string>{});
        EXPECT_EQ(context()->Tv.Flicker, c.flicker);
        EXPECT_EQ(context()->Tv.Brightness, c.brightness);
        EXPECT_EQ(context()->Tv.OutputControl, c.output);
        EXPECT_EQ(context()->Tv.Register2, c.encoder ? 0 : 9);
        EXPECT_EQ(context()->Tv.Enabled, 0);
        // Loading fills the context only; nothing may go out on the bus yet.
        EXPECT_TRUE(board().trace().recorded().empty());
    }
}

// Register 5 carries active-low step lines: a line that falls moves the picture one step.
TEST_F(TvEncoderTest, BoardEncoderStepsOnEachFallingLineAndRecentresOnAFormatChange) {
    struct Case {
        const char* name;
        std::vector<std::pair<uint8_t, uint8_t>> writes;  // register, value
        int32_t x, y;
    };
    // Bit 0 falling steps Y down, bit 1 Y up, bit 2 X up and bit 3 X down. 0xFA is 1111 1010, so
    // bits 0 and 2 fall together and give 1, -1. The 0x0F written first raises the lines, since a
    // line that is already low cannot fall.
    const Case cases[] = {
        {"idle writes do not step", {{5, 0x0F}, {5, 0x0F}}, 0, 0},
        {"X up and Y down together", {{5, 0x0F}, {5, 0xFA}, {5, 0x0F}}, 1, -1},
        {"X down, Y up", {{5, 0x0F}, {5, 0xF7}, {5, 0x0F}, {5, 0xFD}, {5, 0x0F}}, -1, 1},
        {"a line held low steps once", {{5, 0x0F}, {5, 0xFB}, {5, 0xFB}, {5, 0x0F}}, 1, 0},
        {"format change re-centres", {{5, 0x0F}, {5, 0xFB}, {5, 0x0F}, {0, 1}}, 0, 0},
        {"format rewritten unchanged keeps the position",
         {{5, 0x0F}, {5, 0xFB}, {5, 0x0F}, {0, 0}},
         1,
         0},
        {"format change and back, then a step", {{0, 1}, {0, 0}, {5, 0x0F}, {5, 0xFE}}, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        for (auto [reg, value] : c.writes)
            EXPECT_EQ(ruziru::EncoderWrite(context(), reg, value), 1u);
        EXPECT_EQ(board().encoder().position_x(), c.x);
        EXPECT_EQ(board().encoder().position_y(), c.y);
    }
}

TEST_F(TvEncoderTest, ForgottenRegisterReadsItsPowerOnValueAndDoesNothing) {
    Open(WithFault(board::TvFaultKind::Forget, 5));
    for (uint8_t value : {0x0F, 0xFA, 0x0F})
        ruziru::EncoderWrite(context(), 5, value);
    EXPECT_EQ(ruziru::EncoderRead(context(), 5), 0x00);
    EXPECT_EQ(board().encoder().position_x(), 0);
    ruziru::EncoderWrite(context(), 4, 0x45);  // other registers keep their values
    EXPECT_EQ(ruziru::EncoderRead(context(), 4), 0x45);
    // The fault drops the value, not the transfer: three writes to register 5 and one to register
    // 4 are all counted.
    EXPECT_EQ(board().encoder().writes(), 4u);
    EXPECT_EQ(board().encoder().reads(), 2u);
}

TEST_F(TvEncoderTest, SensingSwitchesBothOutputsOnAndRestoresRegister8) {
    struct Case {
        board::TvConnection connection;
        uint8_t report;  // register 9 after the sense
        uint32_t result;
    };
    const Case cases[] = {
        {board::TvConnection::None, 0x0E, 0},
        {board::TvConnection::A, 0x0C, 1},
        {board::TvConnection::B, 0x02, 2},
        {board::TvConnection::Both, 0x00, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "report " << int{c.report});
        Open(WithConnection(c.connection));
        // The register gets 0x81 and the context 0x80, so the closing W8=81 shows that the
        // restored value comes from the register and not from the context.
        ruziru::EncoderWrite(context(), 8, 0x81);
        context()->Tv.OutputControl = 0x80;
        // 9 is not a possible result, so it cannot be mistaken for an answer.
        uint32_t result = 9;
        auto accesses = Accesses([&] { result = ruziru::SenseTvConnection(context()); }, true);
        EXPECT_EQ(result, c.result);
        std::string report = "R9=" + tv_support::Hex(c.report);
        // Register 8 is read first and written back last. In between, 0x81 | 3 = 0x83 switches
        // both outputs on, bit 0 of register 9 is raised and dropped around the D4 wait, and the
        // report is read twice with a wait between the reads.
        EXPECT_SAME_SEQUENCE(
            accesses, (std::vector<std::string>{"R8=81", "W8=83", "D1", "W9=01", "R9=01", "D4",
                                                "W9=00", report, "D1", report, "W8=81"}));
        EXPECT_EQ(board().encoder().registers()[8], 0x81);
        EXPECT_EQ(board().encoder().senses(), 1u);
    }
}

// The library's sense reads register 9 only through its report bits; any other content of the
// register gives the same results.
TEST_F(TvEncoderTest, SenseResultComesFromReportBitsOnly) {
    struct Case {
        uint8_t report;
        uint32_t result;
    };
    // Bit 1 clear adds 1 to the result, and bits 2 and 3 both clear add 2. So 0x04 and 0x08 each
    // give 1, 0x02 gives 2, and 0xF1, with bits 1 to 3 clear, gives 3 whatever its other bits
    // hold.
    const Case cases[] = {{0x00, 3}, {0x04, 1}, {0x02, 2}, {0x0E, 0}, {0x08, 1}, {0xF1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "register 9 reads " << int{c.report});
        // The register is forgotten, so it keeps the value set here through the sense.
        Open(WithFault(board::TvFaultKind::Forget, 9));
        board().encoder().set_register(9, c.report);
        EXPECT_EQ(ruziru::SenseTvConnection(context()), c.result);
    }
}

// The waveform holds the levels on the bus: decoded on its own it shows the same transfers as
// the library's side of the trace, acknowledges and read bits included.
TEST_F(TvEncoderTest, WaveformCarriesTheTransfersOnTheBus) {
    tool_support::ScratchDir dir;
    auto path = dir / "bus.vcd";
    board::BoardOptions options;
    options.vcd_path = path.string();
    Open(options);
    auto traced = Accesses([&] {
        ruziru::EncoderWrite(context(), 4, 0x45);
        ruziru::EncoderRead(context(), 4);
        ruziru::EncoderRead(context(), 11);
    });
    // Taken before TearDown, while the board can still be asked for its time.
    uint64_t end_ns = board().now_ns();
    // GoogleTest calls TearDown again after the test body, so the fixture's version has to bear a
    // second call.
    TearDown();  // closes the waveform

    std::ifstream in(path);
    std::vector<BusStep> levels;
    // Both bus lines idle high, which is the level assumed until the file states a change.
    bool scl = true, sda = true, header = false;
    uint64_t tick = 0, last_tick = 0;
    for (std::string line; std::getline(in, line);) {
        if (line == "$timescale 100 ns $end") header = true;
        if (line.empty() || line[0] == '$') continue;
        // A time line dates the value changes that follow it. The same time may come twice, but
        // time must not run backwards.
        if (line[0] == '#') {
            tick = std::stoull(line.substr(1));
            EXPECT_GE(tick, last_tick);
            last_tick = tick;
            continue;
        }
        (line[1] == '!' ? scl : sda) = line[0] == '1';
        // A change line names one signal, so the other keeps its last level and each change yields
        // a step with both. Ticks are 100 ns long: tick 12 becomes 1200 ns.
        levels.push_back({BusStep::Lines, scl, sda, tick * 100});
    }
    EXPECT_TRUE(header);
    EXPECT_SAME_SEQUENCE(traced, (std::vector<std::string>{"W4=45", "R4=45", "R11=07"}));
    EXPECT_SAME_SEQUENCE(EncoderAccesses(levels), traced);
    // The division rounds the end time down to a whole tick, so a last partial tick needs no time
    // line of its own.
    EXPECT_GE(last_tick, end_ns / 100);
}

}  // namespace
