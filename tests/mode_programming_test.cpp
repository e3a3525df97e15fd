// The mode calls and the programming sequence behind them: what a mode set leaves in the CRTC,
// the pixel-clock synthesiser, the line offset, the miniport and the board state byte, and
// what ValidateMode, DisableMode, ReapplyMode and RematchCurrentMode do and leave alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "board/register_window.h"
#include "board/tv_encoder.h"
#include "board/vga.h"
#include "fixture.h"
#include "hw/crtc_register_map.h"
#include "miniport/miniport_requests.h"
#include "modes/matching.h"
#include "modes/mode_table.h"
#include "modes/timing_records.h"
#include "modeset/mode_programming.h"
#include "timing/crtc_encoding.h"
#include "timing/gtf.h"
#include "timing/pll.h"

// TimingRecord is a plain C record; the comparison and printing live where gtest finds them.
static bool operator==(const TimingRecord& a, const TimingRecord& b) {
    return std::memcmp(&a, &b, sizeof(TimingRecord)) == 0;
}
[[maybe_unused]] static std::ostream& operator<<(std::ostream& os, const TimingRecord& t) {
    return os << "{" << t.HTotal << " " << t.HActive << " " << t.HFrontPorch << " " << t.HSyncWidth
              << " | " << t.VTotal << " " << t.VActive << " " << t.VFrontPorch << " "
              << t.VSyncWidth << " | " << t.PixelClock << " " << t.Flags << "}";
}

namespace {

using namespace ruziru;
using board::PortAccess;
using testing_support::BoardTest;
using testing_support::Out32;
using testing_support::Out8;

constexpr uint16_t kCrtcIndex = 0x3D4;
constexpr uint16_t kCrtcData = 0x3D5;
constexpr uint16_t kWindowData = 0x3D0;
constexpr uint32_t kPixelSynthesiser = board::RegisterWindow::kPixelSynthesiser;
constexpr uint8_t kBusLinesRegister = board::Vga::kBusLines;

ModeRequest Request(uint32_t width, uint32_t height, uint32_t bits, uint32_t refresh,
                    uint32_t pitch = 0) {
    return ModeRequest{width, height, bits, pitch, 0, 0, refresh, 0};
}

std::vector<uint32_t> WordsOf(const ModeRequest& r) {
    return {r.Width,          r.Height,     r.BitsPerPixel, r.PitchPixels,
            r.AvailableLines, r.PitchBytes, r.RefreshWord,  r.OutputFlags};
}

template <typename T>
bool SameBytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

TimingRecord WithoutClock(TimingRecord t) {
    t.PixelClock = 0;
    return t;
}

// The word ProgramPll writes for a frequency.
uint32_t PllWordFor(uint32_t frequency) {
    uint32_t m = 0, n = 0, p = 0;
    EXPECT_EQ(SearchPllCoefficients(frequency, m, n, p), 0u);
    return PllWord(m, n, p);
}

// Position of the first access matching pred at or after start; npos when none.
template <typename Pred>
size_t Find(const std::vector<PortAccess>& trace, Pred pred, size_t start = 0) {
    for (size_t i = start; i < trace.size(); ++i)
        if (pred(trace[i])) return i;
    return std::string::npos;
}

bool IsWrite(const PortAccess& a, uint8_t bits, uint16_t port, uint32_t value) {
    return a.write && a.bits == bits && a.port == port && a.value == value;
}

// A CRTC register write: the index selected, then the value written to the data port.
size_t FindCrtcWrite(const std::vector<PortAccess>& trace, uint8_t index,
                     std::optional<uint8_t> value = std::nullopt) {
    for (size_t i = 0; i + 1 < trace.size(); ++i)
        if (IsWrite(trace[i], 8, kCrtcIndex, index) && trace[i + 1].write &&
            trace[i + 1].port == kCrtcData && (!value || trace[i + 1].value == *value))
            return i;
    return std::string::npos;
}

// A write to a register-window address: the address is set with a 32-bit write of it.
size_t FindWindowWrite(const std::vector<PortAccess>& trace, uint32_t address) {
    return Find(trace, [&](const PortAccess& a) { return IsWrite(a, 32, kWindowData, address); });
}

class ModeProgramming : public BoardTest {
  protected:
    int32_t SetMode(ModeRequest& request) { return Call(RuziruSetMode, 0, &request); }

    // The 17 registers of the CrtcRegisterMap as the board holds them.
    CrtcImage ProgrammedImage() {
        CrtcImage image{};
        for (unsigned i = 0; i < kCrtcImageBytes; ++i)
            image[i] = board().vga().crtc(CrtcRegisterMap[i].Index);
        return image;
    }
    TimingRecord ProgrammedTiming() {
        TimingRecord t{};
        DecodeCrtcImage(t, ProgrammedImage());
        return t;
    }
    // CRTC 0x13 with CRTC 0x19 bits 5-7 as bits 8-10.
    uint32_t ProgrammedLineOffset() {
        return board().vga().crtc(0x13) | ((board().vga().crtc(0x19) >> 5) & 7u) << 8;
    }
    // The offset the CRTC needs for a line length: 8-byte units, or 16-byte units while it
    // counts in double words (CRTC 0x14 bit 6).
    uint32_t LineOffsetFor(uint32_t bytesPerLine) {
        const uint32_t unit = (board().vga().crtc(0x14) & 0x40) ? 16 : 8;
        return (bytesPerLine / unit) & 0x7FF;
    }
    uint32_t PixelSynthesiser() { return board().window().reg(kPixelSynthesiser); }
    uint8_t BoardState() { return board().miniport().state(); }
    size_t ModeSets() { return board().miniport().mode_sets().size(); }

    // The modes EnumerateModes offers, as requests at their own refresh rate.
    std::vector<ModeRequest> OfferedModes() {
        std::vector<ModeDescriptor> out(200);
        const int32_t count = Call(RuziruEnumerateModes, out.size() * 80, out.data());
        EXPECT_GT(count, 0);
        EXPECT_LE(count, static_cast<int32_t>(out.size()));
        std::vector<ModeRequest> modes;
        for (int32_t i = 0; i < count && i < static_cast<int32_t>(out.size()); ++i) {
            const uint32_t* w = out[i].Words;
            const uint32_t bits = w[6] == 15 ? 16 : w[6];  // the 16-bit format may report 15
            modes.push_back(Request(w[2], w[3], bits, w[7]));
        }
        return modes;
    }

    // What the programming of a row must leave behind: the CRTC holds the timing (as
    // position-adjusted, with no adjustment stored here), the synthesiser the timing's clock,
    // the line offset the granted pitch.
    void ExpectProgrammed(const ModeRequest& request, const std::vector<PortAccess>& trace) {
        const TimingRecord& current = context()->CurrentTiming;
        EXPECT_EQ(ProgrammedTiming(), WithoutClock(current));
        CrtcImage encoded{};
        ASSERT_EQ(EncodeCrtcImage(current, encoded), kCrtcEncoded);
        const CrtcImage programmed = ProgrammedImage();
        for (unsigned i = 0; i < kCrtcImageBytes; ++i) {
            const uint8_t fromImage = static_cast<uint8_t>(~CrtcRegisterMap[i].PreserveMask);
            EXPECT_EQ(programmed[i] & fromImage, encoded[i] & fromImage)
                << "CRTC register 0x" << std::hex << int(CrtcRegisterMap[i].Index);
        }
        if (current.PixelClock != 0)
            EXPECT_EQ(PixelSynthesiser(), PllWordFor(current.PixelClock));
        else
            EXPECT_EQ(FindWindowWrite(trace, kPixelSynthesiser), std::string::npos)
                << "a timing read back must keep the miniport's clock";
        const uint32_t offset = LineOffsetFor(request.PitchBytes);
        EXPECT_EQ(ProgrammedLineOffset(), offset);
        EXPECT_NE(FindCrtcWrite(trace, 0x13, static_cast<uint8_t>(offset)), std::string::npos)
            << "the library itself writes the line offset";
    }
};

TEST_F(ModeProgramming, EveryOfferedModeIsProgrammedFromItsTimingSource) {
    MakeInitialised();
    const std::vector<ModeRequest> offered = OfferedModes();
    ASSERT_FALSE(offered.empty());
    for (const ModeRequest& wanted : offered) {
        ModeRequest request = wanted;
        SCOPED_TRACE(std::to_string(request.Width) + "x" + std::to_string(request.Height) + "x" +
                     std::to_string(request.BitsPerPixel) + "@" +
                     std::to_string(request.RefreshWord));
        int32_t result = 0;
        const auto trace = Record([&] { result = SetMode(request); });
        ASSERT_EQ(result, RuziruDone);

        const uint32_t row = context()->CurrentModeIndex;
        ASSERT_LT(row, kModeRows);
        const ModeEntry& entry = ModeTable[row];
        EXPECT_EQ(entry.Width, wanted.Width);
        EXPECT_EQ(entry.Height, wanted.Height);
        EXPECT_EQ(entry.Refresh, wanted.RefreshWord);

        const TimingRecord& current = context()->CurrentTiming;
        if (IsGtf(entry)) {
            TimingRecord gtf{};
            TimingContext scratch = *context();
            GenerateGtfTiming(&scratch, gtf, entry.Width, entry.Height, 0, entry.Refresh,
                              IsDoubleScan(entry) ? 1 : 0);
            EXPECT_EQ(current, gtf);
        } else if (IsReadBack(entry)) {
            EXPECT_EQ(current.PixelClock, 0u);
        } else {
            EXPECT_EQ(current, *FixedTiming(entry));
        }
        ExpectProgrammed(request, trace);

        // The miniport switched the board with the request as granted.
        ASSERT_FALSE(board().miniport().mode_sets().empty());
        const auto& sent = board().miniport().mode_sets().back();
        EXPECT_SAME_SEQUENCE(std::vector<uint32_t>(sent.begin(), sent.end()), WordsOf(request));
        EXPECT_EQ(request.OutputFlags, AttributeByte(entry, request.BitsPerPixel) & 1u);
        EXPECT_TRUE(SameBytes(context()->CurrentRequest, request));
        EXPECT_EQ(board().miniport().store().number("MODES_USED\\" + std::to_string(request.Width) +
                                                    "x" + std::to_string(request.Height) + "x" +
                                                    std::to_string(request.BitsPerPixel)),
                  1u);
        EXPECT_TRUE(BoardState() & kStateModeActive);
    }
}

TEST_F(ModeProgramming, EightHundredBySixHundredAtSixtyHertz) {
    MakeInitialised();
    ModeRequest request = Request(800, 600, 16, 60);
    ASSERT_EQ(SetMode(request), RuziruDone);
    EXPECT_EQ(context()->CurrentModeIndex, 35u);
    EXPECT_EQ(context()->CurrentTiming, TimingRecords[25]);
    EXPECT_EQ(context()->CurrentTiming.PixelClock, 40000000u);
    // 40 MHz: M 17, N 190, P 2 make 40,006,679 Hz.
    EXPECT_EQ(PixelSynthesiser(), PllWord(17, 190, 2));
    const std::vector<uint32_t> granted = {800, 600, 16, 800, 5242, 1600, 60, 1};
    EXPECT_SAME_SEQUENCE(WordsOf(request), granted);
    const auto& sent = board().miniport().mode_sets().back();
    EXPECT_SAME_SEQUENCE(std::vector<uint32_t>(sent.begin(), sent.end()), granted);
    EXPECT_SAME_SEQUENCE(WordsOf(context()->CurrentRequest), granted);
    EXPECT_TRUE(BoardState() & kStateModeActive);
}

// The settings requests of a mode set, in the order the sequence makes them: the mode is
// recorded as used before the miniport switches it, the stored position is read while the
// timing is programmed, the state byte last.
TEST_F(ModeProgramming, MiniportSeesTheStepsInOrder) {
    MakeInitialised();
    board().miniport().clear_requests();
    ModeRequest request = Request(800, 600, 16, 60);
    ASSERT_EQ(SetMode(request), RuziruDone);
    using M = board::Miniport;
    std::vector<std::pair<uint32_t, std::u16string>> seen;
    for (const auto& r : board().miniport().requests())
        seen.emplace_back(r.code, r.name);
    const std::vector<std::pair<uint32_t, std::u16string>> expected = {
        {M::kWriteValue, u"MODES_USED\\800x600x16"},
        {M::kSetMode, u""},
        {M::kReadValue, u"Adjust800x600x8x60"},
        {M::kReadState, u""},
        {M::kWriteState, u""},
    };
    EXPECT_SAME_SEQUENCE(seen, expected);
}

// On the port trace: the CRTC image, then the pixel clock, then the TV encoder (with one
// present), then the line offset.
TEST_F(ModeProgramming, HardwareIsProgrammedInOrder) {
    MakeInitialised();
    ModeRequest request = Request(800, 600, 16, 60);
    const auto trace = Record([&] { SetMode(request); });
    const size_t image = FindCrtcWrite(trace, 0x00);
    const size_t clock = FindWindowWrite(trace, kPixelSynthesiser);
    const size_t offset = FindCrtcWrite(trace, 0x13);
    ASSERT_NE(image, std::string::npos);
    ASSERT_NE(clock, std::string::npos);
    ASSERT_NE(offset, std::string::npos);
    EXPECT_LT(image, clock);
    EXPECT_LT(clock, offset);
    if (context()->DisplayFlags & RUZIRU_DISPLAY_TV_ENCODER) {
        const size_t encoder = FindCrtcWrite(trace, kBusLinesRegister);
        EXPECT_GT(encoder, clock);
        EXPECT_LT(encoder, offset);
    } else {
        EXPECT_EQ(FindCrtcWrite(trace, kBusLinesRegister), std::string::npos);
    }
}

// A missing refresh is taken from the mode's stored "RefreshRate" by SetMode, never by
// ValidateMode.
TEST_F(ModeProgramming, RefreshZeroAndStoredRefresh) {
    struct Case {
        const char* why;
        uint32_t function;
        const char* stored;  // "RefreshRate800x600x16"; nullptr: none
        uint32_t refresh;
        int32_t result;
        uint32_t row;  // the row programmed; kNone: none
        uint32_t refreshOut;
    };
    constexpr uint32_t kNone = RUZIRU_MODE_NONE;
    const Case cases[] = {
        {"no wish, nothing stored: first valid row", RuziruSetMode, nullptr, 0, 0, 35, 60},
        {"no wish, 75 stored", RuziruSetMode, "75", 0, 0, 37, 75},
        {"no wish, 85 stored", RuziruSetMode, "85", 0, 0, 38, 85},
        {"no wish, 70 stored: 60 granted", RuziruSetMode, "70", 0, 1, 35, 60},
        {"no wish, 0 stored counts as none", RuziruSetMode, "0", 0, 0, 35, 60},
        {"no wish, negative stored counts as none", RuziruSetMode, "-5", 0, 0, 35, 60},
        {"no wish, text stored counts as none", RuziruSetMode, "fast", 0, 0, 35, 60},
        {"a wish beats the stored rate", RuziruSetMode, "85", 72, 0, 36, 72},
        {"ValidateMode ignores the stored rate", RuziruValidateMode, "85", 0, 0, kNone, 0},
        {"ValidateMode with a wish", RuziruValidateMode, nullptr, 75, 0, kNone, 75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        board::BoardOptions options;
        if (c.stored) options.texts = {{"RefreshRate800x600x16", c.stored}};
        MakeInitialised(options);
        ModeRequest request = Request(800, 600, 16, c.refresh);
        EXPECT_EQ(Call(c.function, 0, &request), c.result);
        EXPECT_EQ(context()->CurrentModeIndex, c.row);
        EXPECT_EQ(request.RefreshWord, c.refreshOut);
        if (c.row != kNone) {
            EXPECT_EQ(context()->CurrentTiming, *FixedTiming(ModeTable[c.row]));
        }
    }
}

// ValidateMode is matching alone: no port access, no miniport request, no change of the
// context beyond what matching itself clears, before and after a mode set.
TEST_F(ModeProgramming, ValidateModeTouchesNothing) {
    const ModeRequest requests[] = {
        Request(800, 600, 16, 60),           // served as asked
        Request(1000, 700, 8, 0x1000 | 85),  // changed
        Request(640, 480, 24, 60),           // refused
        Request(4096, 4096, 8, 60, 9000),    // larger than any
    };
    for (bool afterSet : {false, true}) {
        MakeInitialised();
        if (afterSet) {
            ModeRequest first = Request(1024, 768, 8, 75);
            ASSERT_EQ(SetMode(first), RuziruDone);
        }
        for (const ModeRequest& r : requests) {
            SCOPED_TRACE(std::to_string(afterSet) + ": " + std::to_string(r.Width) + "x" +
                         std::to_string(r.Height) + "x" + std::to_string(r.BitsPerPixel));
            ModeRequest request = r;
            const TimingContext before = *context();
            const uint8_t state = BoardState();
            const uint32_t crtcBefore = ProgrammedLineOffset();
            board().miniport().clear_requests();
            const auto trace = Record([&] { Call(RuziruValidateMode, 0, &request); });
            EXPECT_TRUE(trace.empty());
            EXPECT_TRUE(board().miniport().requests().empty());
            EXPECT_TRUE(SameBytes(*context(), before));
            EXPECT_EQ(BoardState(), state);
            EXPECT_EQ(ProgrammedLineOffset(), crtcBefore);
        }
    }
}

// Refused calls return -2 before touching the request, the hardware or the context.
TEST_F(ModeProgramming, RefusedModeCalls) {
    struct Case {
        const char* why;
        uint32_t function;
        bool tagged;
        bool buffer;
        ModeRequest request;
    };
    const Case cases[] = {
        {"SetMode without a buffer", RuziruSetMode, true, false, {}},
        {"SetMode on an untagged context", RuziruSetMode, false, true, Request(800, 600, 16, 60)},
        {"SetMode of a depth without a format", RuziruSetMode, true, true,
         Request(800, 600, 24, 60)},
        {"SetMode of a depth without a format, no refresh", RuziruSetMode, true, true,
         Request(800, 600, 15, 0)},
        {"ValidateMode without a buffer", RuziruValidateMode, true, false, {}},
        {"DisableMode on an untagged context", RuziruDisableMode, false, true, {}},
        {"ReapplyMode before any mode set", RuziruReapplyMode, true, true, {}},
        {"ReapplyMode before any mode set, no buffer", RuziruReapplyMode, true, false, {}},
        {"ReapplyMode on an untagged context", RuziruReapplyMode, false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        board::BoardOptions options;
        options.texts = {{"RefreshRate800x600x15", "75"}};
        MakeInitialised(options);
        if (!c.tagged) context()->Magic = 0;
        ModeRequest request = c.request;
        const ModeRequest sent = request;
        const TimingContext before = *context();
        const uint8_t state = BoardState();
        const size_t sets = ModeSets();
        int32_t result = 0;
        const auto trace =
            Record([&] { result = Call(c.function, 0, c.buffer ? &request : nullptr); });
        EXPECT_EQ(result, RuziruFailed);
        EXPECT_TRUE(trace.empty());
        EXPECT_TRUE(SameBytes(request, sent));
        EXPECT_TRUE(SameBytes(*context(), before));
        EXPECT_EQ(BoardState(), state);
        EXPECT_EQ(ModeSets(), sets);
    }
}

// A stored "Adjust" moves the syncs of monitor modes in the CRTC only; CurrentTiming keeps the
// mode's own timing, and TV modes are never adjusted.
TEST_F(ModeProgramming, PositionAdjustmentOfMonitorRows) {
    struct Case {
        const char* why;
        bool monitor;
        uint32_t row;
        uint32_t frontPorchH;
        uint32_t frontPorchV;
    };
    const Case cases[] = {
        {"monitor row: one cell left, one line up", true, 25, 8, 10},
        {"TV row: not adjusted", false, 24, 24, 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        board::BoardOptions options;
        options.monitor = c.monitor;
        options.texts = {{"Adjust640x480x8x60", "10001"}};
        MakeInitialised(options);
        ModeRequest request = Request(640, 480, 8, 60);
        ASSERT_EQ(SetMode(request), RuziruDone);
        ASSERT_EQ(context()->CurrentModeIndex, c.row);
        EXPECT_EQ(context()->CurrentTiming, *FixedTiming(ModeTable[c.row]));
        TimingRecord expected = WithoutClock(context()->CurrentTiming);
        expected.HFrontPorch = c.frontPorchH;
        expected.VFrontPorch = c.frontPorchV;
        EXPECT_EQ(ProgrammedTiming(), expected);
    }
}

// The board state byte after a mode set and after DisableMode. Bits 0 and 6 are kept; bits 3
// to 5 come from Tv.OutputControl ("TvOutputPort" 3 and "TvContrast" on give 0x83 with an
// encoder, 0 without one); bit 1 from a 50 Hz TV group; bit 2 from the encoder with TV
// groups allowed.
TEST_F(ModeProgramming, BoardStateAndDisableMode) {
    struct Case {
        const char* why;
        bool monitor;
        bool encoder;
        uint8_t initialState;
        uint8_t tvGroups;  // TvTimingGroupMask as a property sets it; 0: as Initialise chose
        ModeRequest request;
        uint8_t afterSet;
    };
    const Case cases[] = {
        {"monitor and encoder", true, true, 0x00, 0, Request(800, 600, 16, 60), 0xB8},
        {"50 Hz TV family, bit 6 kept", true, true, 0x42, 0, Request(800, 600, 16, 60), 0xFA},
        {"60 Hz TV group chosen after start", true, true, 0x42, 0x04, Request(800, 600, 16, 60),
         0xF8},
        {"TV only: no monitor kept, TV allowed", false, true, 0x00, 0, Request(640, 480, 8, 60),
         0xBD},
        {"no encoder: stale TV bits cleared", true, false, 0x38, 0, Request(800, 600, 16, 60),
         0x80},
        {"TV groups without an encoder", false, false, 0x00, 0, Request(640, 480, 8, 60), 0x81},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        board::BoardOptions options;
        options.monitor = c.monitor;
        options.tv_encoder = c.encoder;
        options.board_state = c.initialState;
        MakeInitialised(options);
        ASSERT_EQ((context()->DisplayFlags & RUZIRU_DISPLAY_TV_ENCODER) != 0, c.encoder)
            << "the board's encoder must answer as configured";
        if (c.tvGroups != 0) context()->TvTimingGroupMask = c.tvGroups;
        ModeRequest request = c.request;
        ASSERT_GE(SetMode(request), 0);
        EXPECT_EQ(BoardState(), c.afterSet);

        const TimingContext before = *context();
        int32_t result = -1;
        const auto trace = Record([&] { result = Call(RuziruDisableMode, 0, nullptr); });
        EXPECT_EQ(result, RuziruDone);
        EXPECT_EQ(BoardState(), c.afterSet & 0x7F);
        // The mode stays recorded so that ReapplyMode can bring it back.
        EXPECT_TRUE(SameBytes(*context(), before));
        if (c.encoder) {
            EXPECT_NE(FindCrtcWrite(trace, kBusLinesRegister), std::string::npos);
            EXPECT_EQ(board().encoder().registers()[8], 0x01);
        } else {
            EXPECT_TRUE(trace.empty());
        }
    }
}

// ReapplyMode programs the current timing again, without the miniport, the line offset or the
// state byte, and hands back the current request when given a buffer.
TEST_F(ModeProgramming, ReapplyModeAfterAModeSet) {
    struct Case {
        const char* why;
        ModeRequest request;
        bool buffer;
    };
    const Case cases[] = {
        {"record row, with a buffer", Request(1024, 768, 16, 75), true},
        {"record row, no buffer", Request(1024, 768, 16, 75), false},
        {"GTF row", Request(960, 720, 8, 75), true},
        {"read-back row", Request(1920, 1200, 8, 60), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        MakeInitialised();
        ModeRequest request = c.request;
        ASSERT_EQ(SetMode(request), RuziruDone);
        const TimingRecord programmed = ProgrammedTiming();
        const uint32_t clock = PixelSynthesiser();
        ASSERT_EQ(Call(RuziruDisableMode, 0, nullptr), RuziruDone);

        // Something else reprograms the board behind the library's back.
        for (const CrtcRegister& r : CrtcRegisterMap)
            board().vga().firmware_write_crtc(r.Index, 0);
        board().window().firmware_write(kPixelSynthesiser, 0);
        const uint8_t state = BoardState();
        const size_t sets = ModeSets();
        const TimingContext before = *context();

        ModeRequest out{};
        std::memset(&out, 0xCD, sizeof(out));
        int32_t result = -1;
        const auto trace =
            Record([&] { result = Call(RuziruReapplyMode, 0, c.buffer ? &out : nullptr); });
        EXPECT_EQ(result, RuziruDone);
        EXPECT_EQ(ProgrammedTiming(), programmed);
        if (context()->CurrentTiming.PixelClock != 0)
            EXPECT_EQ(PixelSynthesiser(), clock);
        else
            EXPECT_EQ(PixelSynthesiser(), 0u);
        EXPECT_EQ(ModeSets(), sets);
        EXPECT_EQ(BoardState(), state);
        EXPECT_EQ(FindCrtcWrite(trace, 0x13), std::string::npos);
        EXPECT_TRUE(SameBytes(*context(), before));
        if (c.buffer) {
            EXPECT_TRUE(SameBytes(out, context()->CurrentRequest));
        }
    }
}

// After a property changed the timing groups, the current resolution is programmed again in
// the new groups at its stored refresh, or else at the one it runs at; the miniport is asked
// again only for a timing read back from it.
TEST_F(ModeProgramming, RematchCurrentModeAfterAGroupChange) {
    struct Case {
        const char* why;
        bool monitor;
        const char* storedRefresh;  // "RefreshRate640x480x8" or for 1920x1200
        ModeRequest request;
        uint8_t groups;
        uint32_t result;
        uint32_t row;
        uint32_t refresh;
        bool miniportAsked;
    };
    const Case cases[] = {
        {"TV 600-line frame to 525-line frame", false, nullptr, Request(640, 480, 8, 60), 0x08, 1,
         23, 60, false},
        {"TV groups to 50 Hz", false, nullptr, Request(640, 480, 8, 60), 0x10, 1, 22, 50, false},
        {"resolution not in the new groups", false, nullptr, Request(640, 480, 8, 60), 0x02, 0, 24,
         60, false},
        {"monitor mode, TV group added, stored refresh", true, "60", Request(640, 480, 8, 75), 0x07,
         1, 25, 60, false},
        {"monitor mode, TV group added, current refresh", true, nullptr, Request(640, 480, 8, 75),
         0x07, 1, 27, 75, false},
        {"read-back row", true, nullptr, Request(1920, 1200, 8, 60), 0x07, 1, 78, 60, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        board::BoardOptions options;
        options.monitor = c.monitor;
        MakeInitialised(options);
        ModeRequest request = c.request;
        ASSERT_EQ(SetMode(request), RuziruDone);
        if (c.storedRefresh)
            board().miniport().store().put_text("RefreshRate" + std::to_string(request.Width) +
                                                    "x" + std::to_string(request.Height) + "x8",
                                                c.storedRefresh);
        const ModeRequest granted = context()->CurrentRequest;
        const size_t sets = ModeSets();
        context()->TimingGroupMask = c.groups;
        context()->TvTimingGroupMask = c.groups & kGroupsTv;

        uint32_t result = 2;
        const auto trace = Record([&] { result = RematchCurrentMode(context()); });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(context()->CurrentModeIndex, c.row);
        const ModeRequest& current = context()->CurrentRequest;
        EXPECT_EQ(current.Width, granted.Width);
        EXPECT_EQ(current.Height, granted.Height);
        EXPECT_EQ(current.PitchBytes, granted.PitchBytes);
        EXPECT_EQ(current.RefreshWord, c.refresh);
        EXPECT_EQ(current.OutputFlags, ModeOutputFlags(context(), c.row, 8));
        EXPECT_EQ(ModeSets(), sets + (c.miniportAsked ? 1 : 0));
        if (c.result == 0) {
            EXPECT_TRUE(trace.empty());
            EXPECT_TRUE(SameBytes(current, granted));
            continue;
        }
        if (const TimingRecord* fixed = FixedTiming(ModeTable[c.row])) {
            EXPECT_EQ(context()->CurrentTiming, *fixed);
        }
        ExpectProgrammed(current, trace);
        EXPECT_TRUE(BoardState() & kStateModeActive);
    }
}

// A timing the CRTC cannot hold leaves the CRTC and the clock alone; the TV encoder is still
// loaded for the row.
TEST_F(ModeProgramming, ProgramTimingOfAnOutOfRangeTiming) {
    MakeInitialised();
    TimingRecord timing = TimingRecords[25];
    timing.VActive = 2048;
    timing.VTotal = 2100;
    const CrtcImage image = ProgrammedImage();
    const uint32_t clock = PixelSynthesiser();
    const auto trace = Record([&] { ProgramTiming(context(), 35, timing, 16); });
    EXPECT_SAME_SEQUENCE(ProgrammedImage(), image);
    EXPECT_EQ(PixelSynthesiser(), clock);
    EXPECT_EQ(FindCrtcWrite(trace, 0x00), std::string::npos);
    EXPECT_EQ(FindWindowWrite(trace, kPixelSynthesiser), std::string::npos);
    EXPECT_EQ(FindCrtcWrite(trace, kBusLinesRegister) != std::string::npos,
              (context()->DisplayFlags & RUZIRU_DISPLAY_TV_ENCODER) != 0);
}

}  // namespace
