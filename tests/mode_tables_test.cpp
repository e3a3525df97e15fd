// The constant mode tables, held against the figures they must agree with: which rows use
// which timing, the timings' own sizes and rates, the attribute exceptions and the ordering
// that matching and enumeration walk by.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "first_difference.h"
#include "modes/matching.h"
#include "modes/mode_table.h"
#include "modes/pixel_formats.h"
#include "modes/timing_records.h"
#include "tool_support.h"

namespace {

using namespace ruziru;

// The rows that refer to each fixed timing, record by record.
const std::vector<std::vector<uint32_t>> kRowsOfRecord = {
    {2},  {3},      {0, 1}, {7},  {8},  {5, 6}, {12}, {10}, {11}, {18}, {19}, {16, 17}, {23},
    {24}, {21, 22}, {34},   {33}, {32}, {25},   {26}, {27}, {28}, {29}, {30}, {31},     {35},
    {38}, {39},     {40},   {41}, {36}, {37},   {50}, {51}, {53}, {54}, {55}, {49},     {52},
    {56}, {58},     {59},   {61}, {62}, {57},   {60}, {63}, {66}, {67}, {68}, {64},     {65},
};

// These sets and the lists above name rows by their index in ModeTable, so inserting or removing a
// row shifts every later number here and in the tests below that pick rows by index.
const std::set<uint32_t> kGtfRows = {4,  9,  13, 14, 15, 20, 42, 43, 44,
                                     45, 46, 47, 48, 69, 70, 71, 72};
// With the lists above, each row falls into just one kind: 56 rows refer to a fixed record, 17 are
// GTF rows and these 8 are read-back rows, 81 together.
const std::set<uint32_t> kReadBackRows = {73, 74, 75, 76, 77, 78, 79, 80};

// Walks the table once, sorting rows by kind and collecting the users of each record, then
// compares the collected lists with the expected ones. A row moved to another record therefore
// shows up at both the old record and the new.
TEST(ModeTables, EveryRecordIsUsedByExactlyItsRows) {
    // Stops here on a mismatch, because the last loop indexes kRowsOfRecord by every record
    // number.
    ASSERT_EQ(kRowsOfRecord.size(), kTimingRecords);
    std::map<uint32_t, std::vector<uint32_t>> found;
    for (uint32_t row = 0; row < kModeRows; ++row) {
        SCOPED_TRACE(row);
        const ModeEntry& entry = ModeTable[row];
        EXPECT_EQ(IsGtf(entry), kGtfRows.count(row) == 1);
        EXPECT_EQ(IsReadBack(entry), kReadBackRows.count(row) == 1);
        if (HasTimingRecord(entry)) {
            // Must hold before the number is used as an index into TimingRecords on the next line.
            ASSERT_LT(TimingRecordNumber(entry), kTimingRecords);
            // Compares addresses, so FixedTiming must point into the table itself; an equal copy
            // would fail.
            EXPECT_EQ(FixedTiming(entry), &TimingRecords[TimingRecordNumber(entry)]);
            // Rows arrive in ascending order, so the expected lists must be ascending too, as in
            // {16, 17}.
            found[TimingRecordNumber(entry)].push_back(row);
        } else {
            EXPECT_EQ(FixedTiming(entry), nullptr);
        }
    }
    for (uint32_t record = 0; record < kTimingRecords; ++record) {
        SCOPED_TRACE(record);
        // Indexing the map creates an empty list for a record that no row refers to, so an unused
        // record fails against its non-empty expectation instead of being skipped.
        EXPECT_SAME_SEQUENCE(found[record], kRowsOfRecord[record]);
    }
}

// A record shows its row's picture (lines doubled when scanned twice) at the row's refresh,
// with the porches and syncs inside the blanking.
TEST(ModeTables, RecordsAgreeWithTheirRows) {
    for (uint32_t row = 0; row < kModeRows; ++row) {
        const ModeEntry& entry = ModeTable[row];
        const TimingRecord* t = FixedTiming(entry);
        if (t == nullptr) continue;
        SCOPED_TRACE(row);
        EXPECT_EQ(t->HActive, entry.Width);
        EXPECT_EQ(t->VActive, IsDoubleScan(entry) ? 2 * entry.Height : entry.Height);
        EXPECT_EQ(t->Flags, IsDoubleScan(entry) ? 1u : 0u);
        EXPECT_LE(t->HActive + t->HFrontPorch + t->HSyncWidth, t->HTotal);
        EXPECT_LE(t->VActive + t->VFrontPorch - 1 + t->VSyncWidth, t->VTotal);
        // Worked in floating point to keep the fraction: record 25 gives 40000000 / (1056 x 628) =
        // 60.32 Hz, which is within 1 Hz of its row's 60.
        const double hz = double(t->PixelClock) / (double(t->HTotal) * t->VTotal);
        EXPECT_LT(std::fabs(hz - entry.Refresh), 1.0) << hz;
    }
    EXPECT_EQ(TimingRecords[25].PixelClock, 40000000u);
    EXPECT_EQ(TimingRecords[37].PixelClock, 64431800u);
}

// Compares each row with the one before it: resolutions ascend by width and then height, and rows
// of one resolution ascend by refresh.
TEST(ModeTables, OrderingRules) {
    std::set<std::pair<uint32_t, uint32_t>> finished;
    for (uint32_t row = 1; row < kModeRows; ++row) {
        SCOPED_TRACE(row);
        const ModeEntry& a = ModeTable[row - 1];
        const ModeEntry& b = ModeTable[row];
        if (SameResolution(a, b)) {
            EXPECT_LE(a.Refresh, b.Refresh);
            const bool monitorBeforeTv = !IsTvRow(a) && IsTvRow(b);
            // Matters only at equal refresh, where a TV row has to precede a monitor row. A
            // monitor row at 50 Hz followed by a TV row at 60 Hz is in order.
            EXPECT_FALSE(a.Refresh == b.Refresh && monitorBeforeTv);
        } else {
            EXPECT_TRUE(a.Width < b.Width || (a.Width == b.Width && a.Height < b.Height));
            // A resolution is recorded when the walk leaves it, so a second insertion of the same
            // pair means its rows are not contiguous.
            EXPECT_TRUE(finished.insert({a.Width, a.Height}).second);
        }
    }
}

// Groups: monitor rows carry 0x01, the second monitor group exactly at 480x360, 512x384 and
// 960x720 up; TV rows carry no monitor bit and the group their format code belongs to.
TEST(ModeTables, GroupsAndTvFormats) {
    // Code 6 stands for the groups of codes 2 and 3 together: 0x08 | 0x04 = 0x0C. Code 0 is also
    // what monitor rows hold, so the code alone does not tell a TV row from a monitor row.
    const std::map<uint8_t, uint8_t> groupOfCode = {{0, 0x10}, {1, 0x10}, {2, 0x08}, {3, 0x04},
                                                    {4, 0x20}, {5, 0x20}, {6, 0x0C}};
    const std::set<std::pair<uint32_t, uint32_t>> tvPictures = {{320, 200}, {320, 240}, {400, 300},
                                                                {640, 400}, {640, 480}, {800, 600}};
    int bothSixtyHertzGroups = 0;
    for (uint32_t row = 0; row < kModeRows; ++row) {
        SCOPED_TRACE(row);
        const ModeEntry& e = ModeTable[row];
        EXPECT_EQ(e.Flags & ~(kDoubleScan | kTvFormatCodeMask), 0u);
        EXPECT_EQ(e.Group & 0xC0, 0);
        if (IsTvRow(e)) {
            EXPECT_EQ(e.Group & kGroupsMonitor, 0);
            // Ends the test on an unlisted code such as 7, for which at() below would throw.
            ASSERT_EQ(groupOfCode.count(TvFormatCode(e)), 1u);
            EXPECT_EQ(groupOfCode.at(TvFormatCode(e)), e.Group);
            EXPECT_EQ(tvPictures.count({e.Width, e.Height}), 1u);
            EXPECT_EQ(e.Refresh, (e.Group & kGroupsTv50) ? 50u : 60u);
            // Counts a row only when its whole Group equals the constant; sharing a bit with it is
            // not enough.
            if (e.Group == kGroupsTv60) ++bothSixtyHertzGroups;
        } else {
            EXPECT_EQ(e.Group & kGroupMonitor, kGroupMonitor);
            EXPECT_EQ(TvFormatCode(e), 0);
            const bool second = (e.Width == 480 && e.Height == 360) ||
                                (e.Width == 512 && e.Height == 384) || e.Width >= 960;
            EXPECT_EQ((e.Group & kGroupMonitorSecond) != 0, second);
        }
        // Applies to TV and monitor rows alike: 384 lines are scanned twice to make 768, while 400
        // lines are scanned once.
        EXPECT_EQ(IsDoubleScan(e), e.Height <= 384);
    }
    EXPECT_EQ(bothSixtyHertzGroups, 2);
}

// 0x80 is clear only in the 32-bit byte of 1920x1080 at 85 Hz; 0x40 only in the 32-bit bytes
// of 1280x1024 at 100, 1600x1200 at 85, 1800x1440, 1920x1080 at 85 and 1920x1200; 0x3C never.
TEST(ModeTables, AttributeExceptions) {
    // Row 77 lacks both bits in its last slot, so it appears here as well as in the 0x80 check.
    const std::set<uint32_t> without40 = {68, 72, 73, 77, 78, 79, 80};
    for (uint32_t row = 0; row < kModeRows; ++row) {
        for (uint32_t slot = 0; slot < 3; ++slot) {
            SCOPED_TRACE(testing::Message() << "row " << row << " slot " << slot);
            const uint8_t a = ModeTable[row].DepthAttributes[slot];
            const bool last = slot == 2;
            EXPECT_EQ((a & 0x80) == 0, last && row == 77);
            EXPECT_EQ((a & 0x40) == 0, last && without40.count(row) == 1);
            EXPECT_EQ(a & 0x3C, 0);
        }
    }
}

// Two rows are needed to tell the three slots apart: row 75 separates the first from the rest, and
// row 47 separates the last.
TEST(ModeTables, AttributeByteByDepth) {
    const ModeEntry& row = ModeTable[75];  // 0xC0, 0xC2, 0xC2
    const ModeEntry& odd = ModeTable[47];  // 0xC1, 0xC1, 0xC0
    struct Case {
        uint32_t depth;
        uint8_t byte75;
        uint8_t byte47;
    };
    // Depths 15 and 16 share the middle byte. Depth 46 still reads the last byte, while 47 gives
    // 0, as do depth 0 and the largest value.
    const Case cases[] = {{8, 0xC0, 0xC1}, {15, 0xC2, 0xC1}, {16, 0xC2, 0xC1}, {32, 0xC2, 0xC0},
                          {0, 0, 0},       {46, 0xC2, 0xC0}, {47, 0, 0},       {0xFFFFFFFF, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        EXPECT_EQ(AttributeByte(row, c.depth), c.byte75);
        EXPECT_EQ(AttributeByte(odd, c.depth), c.byte47);
    }
}

// The 16-bit masks are five bits per colour plus one alpha bit, covering all 16 bits without
// overlap. The lookup is by exact size, so 15 finds nothing here although AttributeByte accepts
// it.
TEST(ModeTables, PixelFormatLookup) {
    const PixelFormat* hi = FindPixelFormat(16);
    ASSERT_NE(hi, nullptr);
    EXPECT_EQ(hi->RedMask, 0x7C00u);
    EXPECT_EQ(hi->GreenMask, 0x03E0u);
    EXPECT_EQ(hi->BlueMask, 0x001Fu);
    EXPECT_EQ(hi->AlphaMask, 0x8000u);
    ASSERT_NE(FindPixelFormat(32), nullptr);
    EXPECT_EQ(FindPixelFormat(32)->RedMask, 0xFF0000u);
    EXPECT_EQ(FindPixelFormat(32)->AlphaMask, 0xFF000000u);
    ASSERT_NE(FindPixelFormat(8), nullptr);
    EXPECT_EQ(FindPixelFormat(8)->FormatCode, 1u);
    for (uint32_t none : {0u, 1u, 15u, 24u, 64u})
        EXPECT_EQ(FindPixelFormat(none), nullptr) << none;
}

// The scan frequency the HorizontalLimit test compares: clock / HTotal for record rows, the
// refresh times the lines plus a twelfth for the others; TV rows are never limited.
TEST(ModeTables, HorizontalLimitCompare) {
    struct Case {
        uint32_t row;
        uint32_t khz;
        uint32_t limit;
        uint32_t exceeds;
    };
    // A limit of 0 means no limit, and a frequency equal to the limit passes. Fractions are
    // dropped first: row 35 runs at 40000000 / 1056 = 37.88 kHz, counts as 37, and so passes 37
    // but exceeds 36. Row 80 has 1200 + 100 lines at 75 Hz, 97.5 kHz, counted as 97. Rows 34 and
    // 24 pass even a limit of 1 because they are TV rows.
    const Case cases[] = {
        {35, 37, 0, 0},  {35, 37, 37, 0}, {35, 37, 36, 1}, {44, 58, 57, 1},
        {44, 58, 58, 0}, {80, 97, 96, 1}, {34, 41, 1, 0},  {24, 35, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        TimingContext context{};
        context.HorizontalLimit = c.limit;
        EXPECT_EQ(HorizontalFrequencyKhz(c.row), c.khz);
        EXPECT_EQ(ExceedsHorizontalLimit(&context, c.row), c.exceeds);
    }
}

}  // namespace

namespace {

using namespace ruziru;
using nlohmann::json;

// The tool prints the tables as compiled in, by field name.
TEST(ToolTables, PrintsTheCompiledTables) {
    const auto run = tool_support::RunTool({"--json", "tables"});
    ASSERT_EQ(run.status, 0) << run.err;
    const json t = json::parse(run.out);
    EXPECT_FALSE(t.contains("cost"));
    // The sizes are asserted before any element is read, since indexing a const json array past
    // its end is undefined.
    ASSERT_EQ(t["modes"].size(), kModeRows);
    ASSERT_EQ(t["timings"].size(), kTimingRecords);
    ASSERT_EQ(t["pixel_formats"].size(), 3u);
    ASSERT_EQ(t["crtc_map"].size(), 17u);
    for (uint32_t i = 0; i < kModeRows; ++i) {
        SCOPED_TRACE(i);
        const ModeEntry& row = ModeTable[i];
        const json& m = t["modes"][i];
        EXPECT_EQ(m["Width"], row.Width);
        EXPECT_EQ(m["Height"], row.Height);
        EXPECT_EQ(m["Refresh"], row.Refresh);
        EXPECT_EQ(m["Group"], row.Group);
        EXPECT_EQ(m["Flags"], row.Flags);
        EXPECT_EQ(m["DepthAttributes"], json(row.DepthAttributes));
        const char* kind = IsGtf(row) ? "gtf" : IsReadBack(row) ? "readback" : "record";
        EXPECT_EQ(m["TimingKind"], kind);
        // Rows without a record must still print the key, with null as its value.
        if (HasTimingRecord(row))
            EXPECT_EQ(m["Record"], TimingRecordNumber(row));
        else
            EXPECT_TRUE(m["Record"].is_null());
    }
    EXPECT_EQ(t["timings"][25]["PixelClock"], 40000000);
    EXPECT_EQ(t["timings"][25]["HTotal"], 1056);
    // Compares the whole object, so an extra or missing field fails too; the order of the keys
    // does not matter.
    EXPECT_EQ(t["pixel_formats"][1], json({{"BitsPerPixel", 16},
                                           {"FormatCode", 2},
                                           {"RedMask", 0x7C00},
                                           {"GreenMask", 0x03E0},
                                           {"BlueMask", 0x001F},
                                           {"AlphaMask", 0x8000}}));
    EXPECT_EQ(t["crtc_map"][14], json({{"Index", 0x1A}, {"PreserveMask", 0xF9}}));

    // The plain text form is checked against literal counts, so a change in either table's size
    // has to be made here as well.
    const auto text = tool_support::RunTool({"tables"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("ModeTable (81 rows)"), std::string::npos);
    EXPECT_NE(text.out.find("TimingRecords (52 records)"), std::string::npos);
}

}  // namespace
