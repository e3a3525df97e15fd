// The CRTC image of a timing: exact bytes, the limit checks by number, decoding back to the
// record, and the line offset written on the board.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "board/vga.h"
#include "crtc_image_printer.h"
#include "fixture.h"
#include "hw/crtc.h"
#include "modes/timing_records.h"
#include "timing/crtc_encoding.h"
#include "timing/line_offset.h"
#include "timing_support.h"
#include "tool_support.h"

namespace {

using namespace ruziru;
using testing_support::BoardTest;
using testing_support::CrtcView;
using testing_support::In8;
using testing_support::Out8;
using testing_support::WithoutTimes;
using timing_support::Fields;

// The fields run HTotal, HActive, HFrontPorch, HSyncWidth, VTotal, VActive, VFrontPorch,
// VSyncWidth, PixelClock, Flags. The horizontal ones are whole multiples of 8 pixels, so this
// timing survives the trip through character cells without loss; later tests change one or two
// fields of a copy.
constexpr TimingRecord k640x480 = {800, 640, 16, 96, 525, 480, 11, 2, 25175000, 0};

// The bytes can be worked out by hand: byte 0 is 800/8 - 5 = 95 = 0x5F, byte 1 is 640/8 - 1 =
// 0x4F, byte 4 is (640 + 16)/8 = 82 = 0x52, and byte 6 is the low byte of 525 - 2 = 523 = 0x20B.
// Bits that do not fit, such as bit 9 of 523, are gathered in byte 7 and the last bytes.
TEST(CrtcEncoding, Encodes640x480ToItsRegisterBytes) {
    CrtcImage image{};
    ASSERT_EQ(EncodeCrtcImage(k640x480, image), 0u);
    const CrtcImage expected = {0x5F, 0x4F, 0x4F, 0x83, 0x52, 0x9E, 0x0B, 0x2E, 0x00,
                                0xEA, 0x0C, 0xDF, 0xDF, 0x0C, 0x06, 0x10, 0x00};
    EXPECT_EQ(CrtcView{image}, CrtcView{expected});
}

// An exact round trip holds only for records whose horizontal fields are whole cells and whose
// syncs are below the counters' limits, so a new table entry that breaks either rule fails here.
TEST(CrtcEncoding, EveryFixedTimingEncodesAndDecodesBack) {
    for (uint32_t i = 0; i < kTimingRecords; ++i) {
        SCOPED_TRACE(i);
        const TimingRecord& record = TimingRecords[i];
        CrtcImage image{};
        ASSERT_EQ(EncodeCrtcImage(record, image), 0u);
        TimingRecord decoded{};
        EXPECT_EQ(DecodeCrtcImage(decoded, image), 0u);
        TimingRecord expected = record;
        // The image has no place for the pixel clock and decoding gives 0 for it, so the expected
        // record must drop it too.
        expected.PixelClock = 0;
        EXPECT_SAME_SEQUENCE(Fields(decoded), Fields(expected));
    }
}

// Each limit by its number: the field at its largest accepted value passes, one more fails.
TEST(CrtcEncoding, LimitChecksReportTheirNumbers) {
    // A big but valid timing that the changes below push over one limit each.
    constexpr TimingRecord kBig = {2160, 1600, 192, 176, 1242, 1200, 1, 3, 0, 0};
    // clang-format off
    const struct { const char* what; TimingRecord timing; uint32_t result; } cases[] = {
        {"HTotal 4128",          {4128, 1600, 192, 176, 1242, 1200,   1,  3, 0, 0},  0},
        {"HTotal 4129",          {4129, 1600, 192, 176, 1242, 1200,   1,  3, 0, 0},  1},
        {"HActive 4096",         {4128, 4096,   0, 176, 1242, 1200,   1,  3, 0, 0},  4},
        {"HActive 4088",         {4128, 4088,   0, 176, 1242, 1200,   1,  3, 0, 0},  0},
        {"HActive 4097",         {4128, 4097,   0, 176, 1242, 1200,   1,  3, 0, 0},  2},
        {"sync start cell 511",  {4128, 4000,  95, 176, 1242, 1200,   1,  3, 0, 0},  0},
        {"sync start cell 512",  {4128, 4000,  96, 176, 1242, 1200,   1,  3, 0, 0},  4},
        {"HSyncWidth 248",       {2160, 1600, 192, 248, 1242, 1200,   1,  3, 0, 0},  0},
        {"HSyncWidth 256",       {2160, 1600, 192, 256, 1242, 1200,   1,  3, 0, 0},  5},
        {"VTotal 2049",          {2160, 1600, 192, 176, 2049, 2047,   1,  3, 0, 0},  0},
        {"VTotal 2050",          {2160, 1600, 192, 176, 2050, 2047,   1,  3, 0, 0},  6},
        {"VActive 2049",         {2160, 1600, 192, 176, 2049, 2049,   1,  3, 0, 0},  7},
        {"VActive 2048",         {2160, 1600, 192, 176, 2049, 2048,   1,  3, 0, 0},  8},
        {"VBlanking 256",        {2160, 1600, 192, 176, 1456, 1200,   1,  3, 0, 0},  0},
        {"VBlanking 257",        {2160, 1600, 192, 176, 1457, 1200,   1,  3, 0, 0},  8},
        {"VTotal below VActive", {2160, 1600, 192, 176, 1199, 1200,   1,  3, 0, 0},  8},
        {"sync start line 2047", {2160, 1600, 192, 176, 2049, 1900, 148,  3, 0, 0},  0},
        {"sync start line 2048", {2160, 1600, 192, 176, 2049, 1900, 149,  3, 0, 0},  9},
        {"VSyncWidth 15",        {2160, 1600, 192, 176, 1242, 1200,   1, 15, 0, 0},  0},
        {"VSyncWidth 16",        {2160, 1600, 192, 176, 1242, 1200,   1, 16, 0, 0}, 10},
    };
    // clang-format on
    CrtcImage image{};
    // The base timing has to pass by itself; otherwise a failing case below could owe its number
    // to a field it did not change.
    ASSERT_EQ(EncodeCrtcImage(kBig, image), 0u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The first failing check gives the number. HActive 4097 also puts the sync start at cell
        // 512, yet the result is 2 and not 4. The HTotal limit is on pixels, not cells: 4129/8 - 5
        // is still 511, as for 4128, but 4129 is refused. The image is reused uncleared, since
        // only the result matters here.
        EXPECT_EQ(EncodeCrtcImage(c.timing, image), c.result);
    }
}

// Sweeps 526 by 526 pairs of total and active width in steps of one cell, including active widths
// above the total and values past both limits. The vertical fields stay acceptable, so the
// horizontal checks decide the result. FAIL leaves the test at the first hit instead of reporting
// thousands.
TEST(CrtcEncoding, NoTimingGivesResultThree) {
    CrtcImage image{};
    for (uint32_t total = 0; total <= 4200; total += 8) {
        for (uint32_t active = 0; active <= 4200; active += 8) {
            TimingRecord t = {total, active, 8, 64, 525, 480, 10, 2, 0, 0};
            const uint32_t result = EncodeCrtcImage(t, image);
            if (result == 3) FAIL() << total << " " << active;
        }
    }
}

// A failed check leaves exactly what was placed before it: here the horizontal bytes.
TEST(CrtcEncoding, FailedImageHoldsTheBytesPlacedBeforeTheCheck) {
    TimingRecord t = k640x480;
    t.VTotal = 2050;
    CrtcImage image{};
    ASSERT_EQ(EncodeCrtcImage(t, image), 6u);
    // Byte 15 is filled although the vertical bytes are not: its 0x10 is a horizontal bit, bit 6
    // of the blanking end 800/8 - 1 = 99 = 0x63.
    const CrtcImage expected = {0x5F, 0x4F, 0x4F, 0x83, 0x52, 0x9E, 0,    0, 0,
                                0,    0,    0,    0,    0,    0,    0x10, 0};
    EXPECT_EQ(CrtcView{image}, CrtcView{expected});
}

// The blanking end is the last active line plus the blanking lines, capped at 128, and its low
// byte is stored. For 525 lines that is 479 + 45 = 524, stored as 0x0C; for 680 and 736 lines it
// is 479 + 128 = 607 = 0x25F, stored as 0x5F.
TEST(CrtcEncoding, BlankingEndReachesAtMost128Lines) {
    // clang-format off
    const struct { uint32_t vTotal, vActive; uint8_t end; } cases[] = {
        { 525, 480, (479 + 45) & 0xFF},
        { 680, 480, (479 + 128) & 0xFF},  // 200 lines of blanking
        { 736, 480, (479 + 128) & 0xFF},  // 256
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vTotal);
        TimingRecord t = k640x480;
        t.VTotal = c.vTotal;
        t.VActive = c.vActive;
        CrtcImage image{};
        ASSERT_EQ(EncodeCrtcImage(t, image), 0u);
        EXPECT_EQ(image[13], c.end);
        EXPECT_EQ(image[12], 0xDF);
    }
}

// Each row picks a timing whose values cross a bit boundary and looks at the one byte that
// collects those bits. Byte 8 is register 0x09, and bytes 15 and 16 take the bits that the
// standard registers have no room for.
TEST(CrtcEncoding, HighBitsAndFlags) {
    // clang-format off
    const struct { const char* what; TimingRecord timing; unsigned byte; uint8_t value; } cases[] = {
        {"HActive 1280: wide clocking",  {1688, 1280, 48, 112, 1066, 1024, 1, 3, 0, 0}, 14, 0x02},
        {"HActive 1024: narrow clocking", {1344, 1024, 24, 136, 806, 768, 3, 6, 0, 0},  14, 0x06},
        {"double scan",                  {400, 320, 8, 48, 525, 400, 56, 2, 0, 1},       8, 0x80},
        // VT2 1240, VD1 1199, VRS 1200 all carry bit 10; HBE (2160/8-1) & 0x7F = 0x0D no bit 6.
        {"vertical bit 10s",             {2160, 1600, 192, 176, 1242, 1200, 1, 3, 0, 0}, 15, 0x0F},
        // VD1 1023 = 0x3FF: bit 9 to 0x09 bit 5, bit 8 and 9 to 0x07.
        {"maximum scan line bit 5",      {1688, 1280, 48, 112, 1066, 1024, 1, 3, 0, 0},  8, 0x20},
        // HT8 2160/8-5 = 265, HD8 199, HRS 224: only HT8 bit 8.
        {"horizontal bit 8s",            {2160, 1600, 192, 176, 1242, 1200, 1, 3, 0, 0}, 16, 0x01},
        // HT8 315 and HRS (2048+16)/8 = 258 carry bit 8, HD8 255 does not.
        {"sync start bit 8",             {2560, 2048, 16, 96, 1242, 1200, 1, 3, 0, 0},   16, 0x09},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CrtcImage image{};
        ASSERT_EQ(EncodeCrtcImage(c.timing, image), 0u);
        // The whole byte is compared, so a stray bit fails as well as a missing one.
        EXPECT_EQ(image[c.byte], c.value);
    }
}

// Decoding can only give back what the registers hold: the sync start in whole cells, and the sync
// ends as 5 bits of cells and 4 bits of lines. Here cell 82 comes back as 82 * 8 - 640 = 16 pixels
// of porch.
TEST(CrtcEncoding, DecodeDropsTheSubCellPorchAndWrapsZeroSyncs) {
    TimingRecord t = k640x480;
    t.HFrontPorch = 21;  // sync start cell (640 + 21) / 8 = 82, the 5 pixels dropped
    CrtcImage image{};
    ASSERT_EQ(EncodeCrtcImage(t, image), 0u);
    TimingRecord decoded{};
    DecodeCrtcImage(decoded, image);
    EXPECT_EQ(decoded.HFrontPorch, 16u);

    // A retrace end equal to its start reads as the longest sync the counters allow.
    image[5] = static_cast<uint8_t>((image[5] & 0xE0) | (image[4] & 0x1F));
    // With start and end equal, the difference is 0 in both counters and is read as a full turn:
    // 32 cells, or 256 pixels, and 16 lines. For byte 5 the top three bits were kept, because they
    // do not belong to the sync end.
    image[10] = static_cast<uint8_t>(image[9] & 0x0F);
    DecodeCrtcImage(decoded, image);
    EXPECT_EQ(decoded.HSyncWidth, 256u);
    EXPECT_EQ(decoded.VSyncWidth, 16u);
    // ... which the encoder refuses again.
    EXPECT_EQ(EncodeCrtcImage(decoded, image), 5u);
    // The horizontal check comes first, so the width must be acceptable again before the 16-line
    // vertical sync can be reached and give 10.
    decoded.HSyncWidth = 96;
    EXPECT_EQ(EncodeCrtcImage(decoded, image), 10u);
}

// The tests above work on records in memory; the line offset is written through the ports, so
// these need a board and a set-up context.
class LineOffset : public BoardTest {};

// Bit 6 of register 0x14 selects units of 16 bytes instead of 8. The low 8 bits of the count go to
// 0x13 and bits 8 to 10 to the top three bits of 0x19: 2560/8 = 320 = 0x140 gives 0x40 and 1 << 5
// = 0x20.
TEST_F(LineOffset, FollowsTheCountingModeAndKeepsTheLowBitsOf0x19) {
    // clang-format off
    const struct { uint8_t underline; uint32_t bytes; uint8_t offset; uint8_t high; } cases[] = {
        {0x00, 2560,        0x40, 0x20},  // 320 units of 8 bytes
        {0x40, 2560,        0xA0, 0x00},  // 160 units of 16 bytes
        {0xBF, 2560,        0x40, 0x20},  // only bit 6 counts
        {0x00, 0x7FF * 8,   0xFF, 0xE0},
        {0x00, 0x1234 * 8,  0x34, 0x40},  // bits above 10 dropped
        {0x40, 0x1234 * 16, 0x34, 0x40},
    };
    // clang-format on
    MakeInitialised();
    // Register 0x19 lies beyond 0x18, the last CRTC register of a standard VGA, so the extended
    // set is unlocked before it is used.
    UnlockExtendedRegisters(context());
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.underline} << " " << c.bytes);
        WriteCrtc(context(), 0x14, c.underline);
        // All ones show both halves of the rule: the low five bits must survive as 0x1F, and the
        // old top three must be replaced, not merged with the new ones.
        WriteCrtc(context(), 0x19, 0xFF);
        SetLineOffset(context(), c.bytes);
        EXPECT_EQ(board().vga().crtc(0x13), c.offset);
        EXPECT_EQ(board().vga().crtc(0x19), 0x1F | c.high);
        EXPECT_EQ(board().vga().crtc(0x14), c.underline);
    }
}

// Register 0x14 has to be read first, since it decides the divisor. 0x19 is read and then written
// with its low bits kept, 0x05 | 0x20 = 0x25, and its index is sent again before the write. The
// setup writes stay outside Record and so do not appear in the list.
TEST_F(LineOffset, ReadsThenWritesInRegisterOrder) {
    MakeInitialised();
    UnlockExtendedRegisters(context());
    WriteCrtc(context(), 0x14, 0x00);
    WriteCrtc(context(), 0x19, 0x05);
    auto accesses = WithoutTimes(Record([&] { SetLineOffset(context(), 2560); }));
    const std::vector<board::PortAccess> expected = {
        Out8(0x3D4, 0x14), In8(0x3D5, 0x00), Out8(0x3D4, 0x13), Out8(0x3D5, 0x40),
        Out8(0x3D4, 0x19), In8(0x3D5, 0x05), Out8(0x3D4, 0x19), Out8(0x3D5, 0x25),
    };
    EXPECT_SAME_SEQUENCE(accesses, expected);
}

using nlohmann::json;
using tool_support::RunTool;

TEST(ToolCrtc, EncodesAndDecodes) {
    const auto encoded =
        RunTool({"--json", "crtc", "encode", "800", "640", "16", "96", "525", "480", "11", "2"});
    ASSERT_EQ(encoded.status, 0) << encoded.err;
    const std::vector<int> bytes = {0x5F, 0x4F, 0x4F, 0x83, 0x52, 0x9E, 0x0B, 0x2E, 0x00,
                                    0xEA, 0x0C, 0xDF, 0xDF, 0x0C, 0x06, 0x10, 0x00};
    EXPECT_EQ(json::parse(encoded.out), json({{"result", 0}, {"image", bytes}}));

    // A refused timing shows the bytes placed before the failed check.
    const auto refused = RunTool(
        {"--json", "crtc", "encode", "800", "640", "16", "96", "2050", "480", "11", "2", "1"});
    // A timing the encoder refuses is still an answer: the tool exits with 0 and reports the
    // number in "result". Exit status 2 is for arguments it cannot take.
    ASSERT_EQ(refused.status, 0) << refused.err;
    const std::vector<int> partial = {0x5F, 0x4F, 0x4F, 0x83, 0x52, 0x9E, 0,    0, 0,
                                      0,    0,    0,    0,    0,    0,    0x10, 0};
    EXPECT_EQ(json::parse(refused.out), json({{"result", 6}, {"image", partial}}));

    std::vector<std::string> decode = {"--json", "crtc", "decode"};
    for (int b : bytes)
        decode.push_back(std::to_string(b));
    // Three words precede the image, so this is image byte 8. The other bytes are passed in
    // decimal, which makes this the check that hexadecimal is accepted as well.
    decode[3 + 8] = "0x80";  // double scan
    const auto decoded = RunTool(decode);
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    const json timing = json::parse(decoded.out)["timing"];
    EXPECT_EQ(timing, json({{"HTotal", 800},
                            {"HActive", 640},
                            {"HFrontPorch", 16},
                            {"HSyncWidth", 96},
                            {"VTotal", 525},
                            {"VActive", 480},
                            {"VFrontPorch", 11},
                            {"VSyncWidth", 2},
                            {"PixelClock", 0},
                            {"Flags", 1}}));
}

// The encode cases have one number too few, one too many, a value of 2^32 that does not fit 32
// bits, and a negative one; then come an unknown action and none at all.
TEST(ToolCrtc, MalformedArgumentsAreRefused) {
    const std::vector<std::string> sixteen(16, "0");
    std::vector<std::vector<std::string>> cases = {
        {"crtc", "encode", "800", "640", "16", "96", "525", "480", "11"},
        {"crtc", "encode", "800", "640", "16", "96", "525", "480", "11", "2", "0", "0"},
        {"crtc", "encode", "4294967296", "640", "16", "96", "525", "480", "11", "2"},
        {"crtc", "encode", "-800", "640", "16", "96", "525", "480", "11", "2"},
        {"crtc", "transcode", "1"},
        {"crtc"},
    };
    std::vector<std::string> shortImage = {"crtc", "decode"};
    shortImage.insert(shortImage.end(), sixteen.begin(), sixteen.end());
    cases.push_back(shortImage);
    // Built from the 16-byte image, so the extra value brings the count to the required 17 and
    // only its size, 256, is wrong.
    std::vector<std::string> wideByte = shortImage;
    wideByte.push_back("256");
    cases.push_back(wideByte);
    for (const auto& args : cases) {
        // The bare "crtc" case has a single element, so the length is tested before the second and
        // third are used.
        SCOPED_TRACE(args.size() > 2 ? args[1] + " " + args[2] : std::string("crtc"));
        const auto run = RunTool(args);
        EXPECT_EQ(run.status, 2);
        // Searching backwards from position 0 can match only at the very start, so the message
        // must begin with the prefix.
        EXPECT_EQ(run.err.rfind("error: ", 0), 0u) << run.err;
        EXPECT_TRUE(run.out.empty());
    }
}

}  // namespace
