// The row test and the matching of requests: which rows an adapter shows, which row and
// refresh serve a request, and the pitch and lines it is granted.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "modes/matching.h"
#include "modes/mode_table.h"
#include "tool_support.h"

namespace {

using namespace ruziru;

// Exact sizes matter: the row test treats 8 MiB plus one byte as a different board, not as a
// slightly larger one.
constexpr uint32_t k8M = 8u << 20;
constexpr uint32_t k4M = 4u << 20;
// Two group bits, 0x01 and 0x02. A row needs only one of its groups to be present, so a mask of
// 0x02 alone shows row 42 but not row 35.
constexpr uint8_t kMonitor = 0x03;
constexpr uint8_t kTv600 = 0x04;

// Builds a context by hand, with just the fields that matching reads and the size and magic that
// mark it as valid. No board is involved, and the value initialisation leaves reservations and the
// horizontal limit at 0.
TimingContext Adapter(uint32_t memory = k8M, uint8_t groups = kMonitor, uint8_t mask = 0xC0) {
    TimingContext c{};
    c.ContextSize = sizeof(TimingContext);
    c.Magic = RUZIRU_CONTEXT_MAGIC;
    c.AdapterInfo.MemorySize = memory;
    c.TimingGroupMask = groups;
    c.AttributeMask = mask;
    return c;
}

// A row is shown when it passes every test at once: index within the table, a shared timing group,
// an attribute byte for the depth that contains all bits of the mask, a line length that is a
// multiple of 16 bytes, and the limits for the memory size.
TEST(ValidateEntry, RowTest) {
    struct Case {
        const char* why;
        uint32_t row;
        uint32_t depth;
        uint32_t memory;
        uint8_t groups;
        uint8_t mask;
        uint32_t expected;
    };
    // Paired cases differ in one input, so that a failure points to one rule. 1800 pixels fail at
    // 8 bits because 1800 / 16 is 112.5, and pass at 16 bits because 3600 / 16 is 225. Where a
    // refusal must not come from the attributes, the mask is 0x00, which any byte satisfies; row
    // 81 also gets all groups, leaving only its index to refuse it.
    const Case cases[] = {
        {"monitor row, monitor groups", 35, 8, k8M, kMonitor, 0xC0, 1},
        {"TV row outside the groups", 34, 8, k8M, kMonitor, 0xC0, 0},
        {"TV row with one of its two groups", 34, 8, k8M, kTv600, 0xC0, 1},
        {"monitor row with TV groups only", 35, 8, k8M, kTv600, 0xC0, 0},
        {"second monitor group alone", 42, 8, k8M, 0x02, 0xC0, 1},
        {"second monitor group alone, first-group row", 35, 8, k8M, 0x02, 0xC0, 0},
        {"attribute 0xC0 lacks 0x02", 75, 8, k8M, kMonitor, 0xC2, 0},
        {"attribute 0xC2 has 0x02", 75, 16, k8M, kMonitor, 0xC2, 1},
        {"15 bits use the 16-bit byte", 75, 15, k8M, kMonitor, 0xC2, 1},
        {"32-bit byte 0xC0 at 100 Hz", 47, 32, k8M, kMonitor, 0xC0, 1},
        {"32-bit byte 0xC0 lacks 0x01", 47, 32, k8M, kMonitor, 0xC1, 0},
        {"8-bit byte of the same row has it", 47, 8, k8M, kMonitor, 0xC1, 1},
        {"1280x1024 at 100 Hz, 16 bits", 68, 16, k8M, kMonitor, 0xC0, 1},
        {"1800 bytes a line is no multiple of 16", 73, 8, k8M, kMonitor, 0xC0, 0},
        {"8 MiB: 1800x1440 at 16 bits", 73, 16, k8M, kMonitor, 0xC0, 1},
        {"8 MiB: 1800x1440 at 32 bits", 73, 32, k8M, kMonitor, 0x00, 0},
        {"8 MiB: 1920x1080 at 16 bits", 74, 16, k8M, kMonitor, 0xC0, 1},
        {"8 MiB: 1920x1080 at 32 bits", 74, 32, k8M, kMonitor, 0xC0, 0},
        {"8 MiB: 1280x1024 at 75 Hz, 32 bits", 65, 32, k8M, kMonitor, 0xC0, 1},
        {"8 MiB: 1280x1024 at 85 Hz, 32 bits", 66, 32, k8M, kMonitor, 0xC0, 0},
        {"8 MiB: 1600x1200 at 60 Hz, 32 bits", 69, 32, k8M, kMonitor, 0xC0, 1},
        {"8 MiB: 1600x1200 at 72 Hz, 32 bits", 70, 32, k8M, kMonitor, 0xC0, 0},
        {"8 MiB: 1600x1200 at 85 Hz, 8 bits", 72, 8, k8M, kMonitor, 0xC0, 1},
        {"4 MiB: 1600 wide at 8 bits", 69, 8, k4M, kMonitor, 0xC0, 1},
        {"4 MiB: 1920 wide", 74, 8, k4M, kMonitor, 0xC0, 0},
        {"4 MiB: 1800 wide at 16 bits", 73, 16, k4M, kMonitor, 0xC0, 0},
        {"4 MiB: 1152 wide at 32 bits", 58, 32, k4M, kMonitor, 0xC0, 1},
        {"4 MiB: 1280 wide at 32 bits", 63, 32, k4M, kMonitor, 0xC0, 0},
        {"4 MiB: 1280 wide at 16 bits, 85 Hz", 66, 16, k4M, kMonitor, 0xC0, 1},
        {"one byte over 8 MiB is another size", 74, 16, k8M + 1, kMonitor, 0xC0, 0},
        {"16 MiB is another size", 70, 32, 16u << 20, kMonitor, 0xC0, 0},
        {"depth 0 has no attribute byte", 35, 0, k8M, kMonitor, 0x00, 0},
        {"depth 47 has no attribute byte", 35, 47, k8M, kMonitor, 0x00, 0},
        {"row beyond the table", 81, 8, k8M, 0xFF, 0x00, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const TimingContext context = Adapter(c.memory, c.groups, c.mask);
        EXPECT_EQ(ValidateEntry(&context, c.row, c.depth), c.expected);
    }
}

// One request with the adapter it meets and the complete answer. Depth has no expected column
// because it must come back unchanged.
struct MatchCase {
    const char* why;
    // adapter
    uint32_t memory;
    uint8_t groups;
    // Both reservations lower the granted lines, in different units: bytes come off the memory
    // before the division by the pitch, lines come off the quotient. With 65536 bytes and 16 lines
    // at pitch 640, (8388608 - 65536) / 640 is 13004, less 16 gives 12988.
    uint32_t reservedLines;
    uint32_t reservedBytes;
    // request in
    uint32_t width, height, bpp, pitch, refresh;
    // expected
    int32_t result;
    int32_t row;
    uint32_t outWidth, outHeight, outPitch, outPitchBytes, outLines, outRefresh;
};

// clang-format off
const MatchCase kMatchCases[] = {
    // why                                   memory groups  res.lines res.bytes  W     H     bpp pitch  refresh   result row   W     H     pitch  bytes  lines  refresh
    {"exact 800x600x16 at 60",               k8M,  kMonitor, 0, 0,              800,  600,  16, 0,     60,       0,  35,   800,  600,  800,   1600,  5242,  60},
    {"largest within 1000x700",              k8M,  kMonitor, 0, 0,              1000, 700,  8,  0,     0,        1,  35,   800,  600,  800,   800,   10485, 0},
    {"960x720 within 1000x800, not 1024",    k8M,  kMonitor, 0, 0,              1000, 800,  8,  0,     0,        1,  42,   960,  720,  960,   960,   8738,  0},
    {"nothing within: smallest above, tie",  k8M,  kMonitor, 0, 0,              300,  150,  8,  0,     0,        1,  9,    320,  240,  320,   320,   26214, 0},
    {"equal dimensions favour later rows",   k8M,  kMonitor, 0, 0,              1920, 1440, 16, 0,     0,        1,  78,   1920, 1200, 1920,  3840,  2184,  0},
    {"conservative 85 gets 75",              k8M,  kMonitor, 0, 0,              640,  480,  8,  0,     0x1055,   1,  27,   640,  480,  640,   640,   13107, 75},
    {"conservative and met keeps the word",  k8M,  kMonitor, 0, 0,              640,  480,  8,  0,     0x103C,   0,  25,   640,  480,  640,   640,   13107, 0x103C},
    {"conservative with no rate",            k8M,  kMonitor, 0, 0,              640,  480,  8,  0,     0x1000,   1,  25,   640,  480,  640,   640,   13107, 60},
    {"80 gets 75",                           k8M,  kMonitor, 0, 0,              640,  480,  8,  0,     80,       1,  27,   640,  480,  640,   640,   13107, 75},
    {"85 without the flag",                  k8M,  kMonitor, 0, 0,              640,  480,  8,  0,     85,       0,  28,   640,  480,  640,   640,   13107, 85},
    {"40 gets the first valid row",          k8M,  kMonitor, 0, 0,              640,  480,  8,  0,     40,       1,  25,   640,  480,  640,   640,   13107, 60},
    {"only bits 0-7 are the wish",           k8M,  kMonitor, 0, 0,              640,  480,  8,  0,     0x150,    1,  27,   640,  480,  640,   640,   13107, 75},
    {"met wish keeps its other bits",        k8M,  kMonitor, 0, 0,              640,  480,  8,  0,     0x14B,    0,  27,   640,  480,  640,   640,   13107, 0x14B},
    {"pitch 1001 aligned up",                k8M,  kMonitor, 0, 0,              640,  480,  8,  1001,  0,        1,  25,   640,  480,  1008,  1008,  8322,  0},
    {"pitch 504 at 16 bits is 1008 bytes",   k8M,  kMonitor, 0, 0,              320,  240,  16, 504,   0,        0,  9,    320,  240,  504,   1008,  8322,  0},
    {"pitch that fits no lines is narrowed", k8M,  kMonitor, 0, 0,              640,  480,  8,  20000, 0,        1,  25,   640,  480,  17472, 17472, 480,   0},
    {"widest pitch the registers hold",      k8M,  kMonitor, 0, 0,              640,  480,  8,  65528, 0,        1,  25,   640,  480,  17472, 17472, 480,   0},
    {"reservation from the setup call",      k8M,  kMonitor, 16, 65536,         640,  480,  8,  0,     0,        0,  25,   640,  480,  640,   640,   12988, 0},
    {"reserved memory leaves 800x600",       k8M,  kMonitor, 0, k8M - (1u << 20), 1024, 768,  16, 0,     0,        1,  35,   800,  600,  800,   1600,  655,   0},
    {"4 MiB: 32 bits no wider than 1152",    k4M,  kMonitor, 0, 0,              1920, 1200, 32, 0,     0,        1,  56,   1152, 864,  1152,  4608,  910,   0},
    {"4 MiB: no wider than 1600",            k4M,  kMonitor, 0, 0,              1920, 1200, 8,  0,     0,        1,  69,   1600, 1200, 1600,  1600,  2621,  0},
    {"8 MiB: 1800x1440 refused at 8 bits",   k8M,  kMonitor, 0, 0,              1800, 1440, 8,  0,     0,        1,  69,   1600, 1200, 1600,  1600,  5242,  0},
    {"no monitor: largest TV picture",       k8M,  kTv600,   0, 0,              1024, 768,  8,  0,     0,        1,  34,   800,  600,  800,   800,   10485, 0},
    {"no monitor: TV row at 60",             k8M,  kTv600,   0, 0,              640,  480,  16, 0,     60,       0,  24,   640,  480,  640,   1280,  6553,  60},
};
// clang-format on

TEST(MatchMode, GrantsTheBestRow) {
    // The pitch cases show the order of steps. 1001 is rounded up to 1008. 20000 would leave 419
    // lines for a height of 480, so the pitch is cut to 8388608 / 480 = 17476 and rounded down to
    // 17472, which holds exactly 480 lines.
    for (const MatchCase& c : kMatchCases) {
        SCOPED_TRACE(c.why);
        TimingContext context = Adapter(c.memory, c.groups);
        context.ReservedLines = c.reservedLines;
        context.ReservedBytes = c.reservedBytes;
        // A left-over limit that MatchMode has to discard before it chooses a rate. If 5 stayed in
        // force, the conservative wish for 85 could not reach row 27, which needs a limit of at
        // least 37.
        context.HorizontalLimit = 5;
        // The fill values sit in fields the caller does not set. 0xAAAA and 0xBBBB must be
        // replaced by pitch bytes and lines, while 0xCCCC must survive, as matching does not write
        // the output flags.
        ModeRequest request{c.width, c.height, c.bpp, c.pitch, 0xAAAA, 0xBBBB, c.refresh, 0xCCCC};
        int32_t row = 99;
        EXPECT_EQ(MatchMode(&context, row, request), c.result);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(request.Width, c.outWidth);
        EXPECT_EQ(request.Height, c.outHeight);
        EXPECT_EQ(request.BitsPerPixel, c.bpp);
        EXPECT_EQ(request.PitchPixels, c.outPitch);
        EXPECT_EQ(request.PitchBytes, c.outPitchBytes);
        EXPECT_EQ(request.AvailableLines, c.outLines);
        EXPECT_EQ(request.RefreshWord, c.outRefresh);
        EXPECT_EQ(request.OutputFlags, 0xCCCCu);
        EXPECT_EQ(context.HorizontalLimit, 0u);
        // The mask belongs to the adapter and later calls depend on it, so it has to read the same
        // after a match, whether or not the request carried the conservative flag.
        EXPECT_EQ(context.AttributeMask, 0xC0);
    }
}

// No row can serve these: -2, row -1, and the request exactly as it came.
TEST(MatchMode, RefusesWithoutTouchingTheRequest) {
    struct Case {
        const char* why;
        uint32_t memory;
        uint8_t groups;
        uint32_t reservedLines;
        uint32_t reservedBytes;
        ModeRequest request;
    };
    // Several cases are aimed at 32-bit wrapping. 0xFFFFFF00 reserved lines plus 480 would come to
    // 224 and seem to fit; reserving 4096 bytes more than the memory would leave almost 4 GiB; a
    // pitch of 0x40000000 at 4 bytes a pixel would become 0. A depth of 15 is refused here
    // although ValidateEntry accepts it for a row.
    const Case cases[] = {
        {"15 bits per pixel", k8M, kMonitor, 0, 0, {640, 480, 15, 0, 1, 2, 60, 3}},
        {"24 bits per pixel", k8M, kMonitor, 0, 0, {640, 480, 24, 0, 1, 2, 60, 3}},
        {"0 bits per pixel", k8M, kMonitor, 0, 0, {640, 480, 0, 0, 1, 2, 60, 3}},
        {"memory too small for any row",
         k8M,
         kMonitor,
         0,
         k8M - 1000,
         {640, 480, 8, 0, 1, 2, 60, 3}},
        {"all memory reserved", k8M, kMonitor, 0, k8M, {640, 480, 8, 0, 1, 2, 60, 3}},
        {"more than all memory reserved",
         k8M,
         kMonitor,
         0,
         k8M + 4096,
         {640, 480, 8, 0, 1, 2, 60, 3}},
        {"more lines reserved than fit",
         k8M,
         kMonitor,
         0xFFFFFFF0,
         0,
         {640, 480, 8, 0, 1, 2, 60, 3}},
        {"reserved lines plus height wrap",
         k8M,
         kMonitor,
         0xFFFFFF00,
         0,
         {640, 480, 8, 0, 1, 2, 60, 3}},
        {"pitch narrower than the line", k8M, kMonitor, 0, 0, {640, 480, 8, 320, 1, 2, 60, 3}},
        {"pitch narrower than the row above", k8M, kMonitor, 0, 0, {300, 150, 8, 300, 1, 2, 0, 3}},
        {"pitch of 65529 bytes wraps to 0", k8M, kMonitor, 0, 0, {640, 480, 8, 65529, 1, 2, 60, 3}},
        {"pitch of 65536 bytes", k8M, kMonitor, 0, 0, {640, 480, 16, 32768, 1, 2, 60, 3}},
        {"pitch whose bytes wrap 32 bits",
         k8M,
         kMonitor,
         0,
         0,
         {640, 480, 32, 0x40000000, 1, 2, 60, 3}},
        {"no timing group", k8M, 0x00, 0, 0, {640, 480, 8, 0, 1, 2, 60, 3}},
        {"TV groups without a TV row", k8M, 0x40, 0, 0, {640, 480, 8, 0, 1, 2, 60, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TimingContext context = Adapter(c.memory, c.groups);
        context.ReservedLines = c.reservedLines;
        context.ReservedBytes = c.reservedBytes;
        ModeRequest request = c.request;
        // 99 is a row that does not exist, which shows that -1 is really stored on a refusal.
        int32_t row = 99;
        EXPECT_EQ(MatchMode(&context, row, request), RuziruFailed);
        EXPECT_EQ(row, -1);
        // The comparison covers the whole structure, including the 1, 2 and 3 placed in the output
        // fields, so even a partial result written before the refusal is caught.
        EXPECT_EQ(std::memcmp(&request, &c.request, sizeof request), 0);
    }
}

// The search begins at a given row and returns a row index, not a rate. The start row is the
// fallback: it comes back when the wish is 0, and also when it lies beyond the table, as with 81.
TEST(ChooseRefresh, HighestValidRateNotAboveTheWish) {
    struct Case {
        uint32_t start;
        uint32_t depth;
        uint32_t word;
        uint32_t limit;
        uint32_t expected;
    };
    // From row 25, a wish of 119 stops at row 30 and 120 reaches row 31. The same 120 with the
    // 0x1000 flag, 0x1078, gets only row 27. The horizontal limit counts only together with the
    // flag: under 0x104B a limit of 36 rejects row 27 and 37 admits it, while a plain 75 ignores
    // the 36.
    const Case cases[] = {
        {25, 8, 0, 0, 25},       {25, 8, 75, 0, 27},      {25, 8, 119, 0, 30},
        {25, 8, 120, 0, 31},     {25, 8, 255, 0, 31},     {25, 8, 0x1078, 0, 27},
        {42, 32, 100, 0, 47},    {42, 32, 0x1078, 0, 44}, {49, 32, 255, 0, 55},
        {21, 8, 255, 0, 31},     {25, 8, 0x104B, 36, 25}, {25, 8, 75, 36, 27},
        {25, 8, 0x104B, 37, 27}, {81, 8, 60, 0, 81},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.depth << " " << c.word);
        TimingContext context = Adapter();
        context.HorizontalLimit = c.limit;
        EXPECT_EQ(ChooseRefresh(&context, c.start, c.depth, c.word), c.expected);
        // Checked after flagged and plain wishes alike, because a changed mask would alter which
        // rows every later call accepts.
        EXPECT_EQ(context.AttributeMask, 0xC0);
    }
}

TEST(ModeRows, OutputFlagsAndResolutionMask) {
    struct Flags {
        uint32_t row;
        uint32_t depth;
        uint32_t expected;
    };
    // Bit 0 depends on the depth as well as the row: row 47 has it at 8 bits and not at 32, in
    // step with attribute bit 0x01 in the row test. Bit 1 separates TV row 34 from monitor row 35,
    // which has the same 800x600 picture. A row past the table gives 0.
    const Flags flags[] = {{35, 16, 1}, {34, 8, 3},  {0, 32, 3}, {28, 8, 1},
                           {48, 8, 0},  {47, 32, 0}, {47, 8, 1}, {81, 8, 0}};
    const TimingContext context = Adapter();
    for (const Flags& f : flags) {
        SCOPED_TRACE(f.row);
        EXPECT_EQ(ModeOutputFlags(&context, f.row, f.depth), f.expected);
    }
    struct Mask {
        uint32_t width, height, expected;
    };
    // Values 1 and 2 are set for each size here, and 4 is added for particular pairs. Width and
    // height are looked up together: 640x600 gets 3 although 640 and 600 each occur in a size that
    // gets 7.
    const Mask masks[] = {{640, 480, 7}, {800, 600, 7}, {320, 200, 7}, {1024, 768, 3},
                          {480, 360, 3}, {100, 100, 3}, {640, 600, 3}, {1920, 1200, 3}};
    for (const Mask& m : masks) {
        SCOPED_TRACE(testing::Message() << m.width << "x" << m.height);
        EXPECT_EQ(ResolutionMask(m.width, m.height), m.expected);
    }
}

TEST(AlignTo8, WithinSixteenBits) {
    struct Case {
        uint32_t value;
        bool up;
        uint32_t expected;
    };
    // The result is cut to 16 bits after rounding. 65529 rounds up to 65536 and becomes 0, and
    // 65545 rounds up to 65552 and becomes 16. A caller must therefore treat 0 from a nonzero
    // pitch as too wide.
    const Case cases[] = {{0, true, 0},        {1, true, 8},
                          {8, true, 8},        {1001, true, 1008},
                          {1001, false, 1000}, {65528, true, 65528},
                          {65529, true, 0},    {65536, true, 0},
                          {65545, true, 16},   {0x12345, false, 0x2340}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(AlignTo8(c.value, c.up), c.expected);
    }
}

class ModeCalls : public testing_support::BoardTest {};

// The per-mode "RefreshRate" text when it reads as a number above 0, else the request's own.
TEST_F(ModeCalls, StoredRefreshReadsThePerModeText) {
    MakeBoard();
    auto& store = board().miniport().store();
    // One text for each way of reading: a plain number, zero, a negative number, no number at all,
    // and a number with blanks before and letters after it, which still reads as 72.
    store.put_text("RefreshRate800x600x16", "75");
    store.put_text("RefreshRate800x600x8", "0");
    store.put_text("RefreshRate800x600x32", "-5");
    store.put_text("RefreshRate640x480x16", "junk");
    store.put_text("RefreshRate640x480x8", "  72Hz");
    ASSERT_EQ(Initialise(), RuziruInitialised);
    struct Case {
        uint32_t width, height, bpp, word, expected;
    };
    // A usable text wins even over a rate in the request, as 75 does over 60. Otherwise the word
    // comes back whole, with its flag bits, as 0x1000 does. 1024x768x16 has no text stored and
    // keeps its 85.
    const Case cases[] = {{800, 600, 16, 0, 75},  {800, 600, 16, 60, 75},
                          {800, 600, 8, 60, 60},  {800, 600, 32, 0x1000, 0x1000},
                          {640, 480, 16, 0, 0},   {640, 480, 8, 0, 72},
                          {1024, 768, 16, 85, 85}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bpp);
        const ModeRequest request{c.width, c.height, c.bpp, 0, 0, 0, c.word, 0};
        EXPECT_EQ(StoredRefresh(context(), request), c.expected);
    }
}

// Function 5 is matching alone: the request is rewritten, nothing is programmed or kept.
TEST_F(ModeCalls, ValidateModeMatchesOnly) {
    MakeInitialised();
    // Fixed by hand so that the rows on offer do not depend on what initialisation found
    // connected. The copy below is taken after this change.
    context()->TimingGroupMask = kMonitor;
    const TimingContext before = *context();
    ModeRequest request{800, 600, 16, 0, 0, 0, 60, 0};
    // The trace must be empty: validation works from the context and the table, without a single
    // port access.
    const auto accesses = Record([&] { EXPECT_EQ(Call(RuziruValidateMode, 0, &request), 0); });
    EXPECT_TRUE(accesses.empty());
    EXPECT_EQ(request.PitchBytes, 1600u);
    EXPECT_EQ(request.AvailableLines, 5242u);
    // With the next two checks this shows that no mode is recorded as set, neither in the context
    // nor at the miniport.
    EXPECT_EQ(context()->CurrentModeIndex, RUZIRU_MODE_NONE);
    EXPECT_EQ(std::memcmp(&context()->CurrentRequest, &before.CurrentRequest, sizeof(ModeRequest)),
              0);
    EXPECT_EQ(board().miniport().mode_sets().size(), 0u);

    EXPECT_EQ(Call(RuziruValidateMode, 0, nullptr), RuziruFailed);
    request = {800, 600, 24, 0, 0, 0, 60, 0};
    EXPECT_EQ(Call(RuziruValidateMode, 0, &request), RuziruFailed);

    // Comes last because the context no longer counts as valid afterwards. The call has to refuse
    // before it matches, which the pitch of 0 shows, since 800x600x16 would otherwise be granted
    // 1600.
    context()->Magic = 0;
    ModeRequest untouched{800, 600, 16, 0, 0, 0, 60, 0};
    EXPECT_EQ(Call(RuziruValidateMode, 0, &untouched), RuziruFailed);
    EXPECT_EQ(untouched.PitchBytes, 0u);
}

}  // namespace

namespace {

using nlohmann::json;
using tool_support::RunTool;

// The tool's match: the row chosen, the request as granted, and exit 1 for a refusal.
TEST(ToolMatch, CommandLine) {
    struct Case {
        std::vector<std::string> args;
        int status;
        int32_t result;
        int32_t row;
        // Holds just the fields a case cares about; the loop below looks up each one by name, and
        // the other fields of the output are not checked.
        json request;  // the fields to check
    };
    // These repeat requests from the MatchMode table through the command line, so that a
    // difference points to the option parsing. "@85" with "--conservative" ends as the rate 75,
    // like 0x1055 there. The refused depth of 24 still prints its request, unchanged, with a pitch
    // of 0.
    const Case cases[] = {
        {{"match", "1000x800x8"}, 0, 1, 42, {{"Width", 960}, {"Height", 720}, {"PitchBytes", 960}}},
        {{"match", "800x600x16@60"}, 0, 0, 35, {{"PitchBytes", 1600}, {"AvailableLines", 5242}}},
        {{"match", "640x480x8@85", "--conservative"}, 0, 1, 27, {{"RefreshWord", 75}}},
        {{"match", "640x480x8", "--pitch", "1001"},
         0,
         1,
         25,
         {{"PitchPixels", 1008}, {"PitchBytes", 1008}}},
        {{"match", "640x480x8", "--reserve", "16", "65536"}, 0, 0, 25, {{"AvailableLines", 12988}}},
        {{"--memory", "4M", "match", "1920x1200x32"}, 0, 1, 56, {{"Width", 1152}}},
        {{"--no-monitor", "match", "1024x768x8"}, 0, 1, 34, {{"Width", 800}, {"Height", 600}}},
        {{"match", "800x600x24"}, 1, -2, -1, {{"Width", 800}, {"PitchBytes", 0}}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(json(args).dump());
        const auto run = RunTool(args);
        // Fatal on purpose: with another exit status the output may not be JSON, and parsing it
        // would hide the tool's error text.
        ASSERT_EQ(run.status, c.status) << run.err;
        const json out = json::parse(run.out);
        EXPECT_EQ(out["result"], c.result);
        EXPECT_EQ(out["row"], c.row);
        for (const auto& [field, value] : c.request.items())
            EXPECT_EQ(out["request"][field], value) << field;
        EXPECT_EQ(out["cost"]["port_accesses"], 0);
    }
}

// As script lines, a reservation made on one line holds for the matches after it.
TEST(ToolMatch, ScriptLinesShareTheContext) {
    // The same match stands before and after the reservation, so the drop from 13107 to 12988
    // lines can only come from the line between them. The last match is refused for its depth, yet
    // the script as a whole still exits with 0.
    const auto run = RunTool({"--json", "script"},
                             "match 640x480x8\nreserve 16 65536\nmatch 640x480x8\nmatch 1x1x15\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = run.Lines();
    // Every script line answers with one line of output, the reservation included, so the second
    // match is found at index 2.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["request"]["AvailableLines"], 13107);
    EXPECT_EQ(lines[2]["request"]["AvailableLines"], 12988);
    EXPECT_EQ(lines[3]["result"], -2);

    // Only the first list names its type, since the bare braces after it give the compiler nothing
    // to deduce one from. The cases lack, in turn, the mode, the depth, the pitch value and the
    // second number of the reservation.
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"match"},
                                                {"match", "640x480"},
                                                {"match", "640x480x8", "--pitch"},
                                                {"match", "640x480x8", "--reserve", "16"}}) {
        SCOPED_TRACE(json(bad).dump());
        const auto refused = RunTool(bad);
        // A malformed command exits with 2, apart from the 1 that a well-formed but refused match
        // returns.
        EXPECT_EQ(refused.status, 2);
        EXPECT_TRUE(refused.err.starts_with("error: ")) << refused.err;
    }
}

}  // namespace
