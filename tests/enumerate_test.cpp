// EnumerateModes (function 10): the descriptors an adapter reports, their count and order,
// and what a buffer too small for all of them receives.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "modes/matching.h"
#include "modes/mode_table.h"
#include "modes/pixel_formats.h"
#include "tool_support.h"

namespace {

using testing_support::BoardTest;
using Words = std::array<uint32_t, 20>;

// Exactly 8 MiB is a case of its own: CountsByAdapter expects 162 descriptors at this size, but
// 143 at 4 MiB, at 16 MiB and at one byte more than 8 MiB.
constexpr uint32_t k8M = 8u << 20;
// A written descriptor starts with 80 in word 0, so finding this pattern there proves that the
// call left the slot alone.
constexpr uint32_t kUntouched = 0xCDCDCDCD;

// Tests call Adapter first to build the board, then Enumerate or EnumerateAll to fill out_, and
// read the result through WordsOf and CountAtDepth. Both readers index out_ directly, so an index
// or count must stay within the slots of the last enumeration.
class EnumerateModes : public BoardTest {
  protected:
    // An initialised board whose adapter has these masks and this memory size.
    void Adapter(uint32_t memory, uint8_t groups, uint8_t mask = 0xC0,
                 board::BoardOptions options = {}) {
        // This has to come first: the assignments below replace what initialisation left in the
        // context, and they decide what the next enumeration reports.
        MakeInitialised(std::move(options));
        context()->AdapterInfo.MemorySize = memory;
        context()->TimingGroupMask = groups;
        context()->AttributeMask = mask;
    }

    // Enumerates into room for `slots` descriptors pre-filled with kUntouched.
    int32_t Enumerate(uint32_t slots, uint32_t size) {
        // Slots and size are independent, so a test can offer a byte size that is no multiple of
        // 80. Every call refills all slots, so nothing from an earlier enumeration can pass for
        // fresh output. With no slots the library receives a null buffer.
        out_.assign(slots, ModeDescriptor{});
        for (ModeDescriptor& d : out_)
            std::fill(std::begin(d.Words), std::end(d.Words), kUntouched);
        return Call(RuziruEnumerateModes, size, out_.empty() ? nullptr : out_.data());
    }
    // 200 slots exceed the largest count expected here, 162, which leaves at least one untouched
    // slot after the last descriptor for CountsByAdapter to inspect.
    int32_t EnumerateAll(uint32_t slots = 200) { return Enumerate(slots, slots * 80); }

    Words WordsOf(uint32_t i) const {
        Words w;
        std::copy(std::begin(out_[i].Words), std::end(out_[i].Words), w.begin());
        return w;
    }
    // Descriptors written at one depth (word 6, with 15 standing for 16).
    int CountAtDepth(int32_t count, uint32_t bits) const {
        int n = 0;
        for (int32_t i = 0; i < count; ++i)
            if (out_[i].Words[6] == bits || (bits == 16 && out_[i].Words[6] == 15)) ++n;
        return n;
    }

    // Holds the result of the latest Enumerate only; the next call overwrites it.
    std::vector<ModeDescriptor> out_;
};

TEST_F(EnumerateModes, CountsByAdapter) {
    struct Case {
        const char* why;
        uint32_t memory;
        uint8_t groups;
        uint8_t mask;
        int32_t total;
        int at8, at16, at32;
    };
    // The three depth counts add up to the total in each row, for example 58 + 59 + 45 = 162, so a
    // descriptor with an unexpected depth would show up as a mismatch.
    const Case cases[] = {
        {"8 MiB, monitor, default masks", k8M, 0x03, 0xC0, 162, 58, 59, 45},
        {"4 MiB", 4u << 20, 0x03, 0xC0, 143, 51, 51, 41},
        {"8 MiB plus a byte", k8M + 1, 0x03, 0xC0, 143, 51, 51, 41},
        {"16 MiB", 16u << 20, 0x03, 0xC0, 143, 51, 51, 41},
        {"no monitor, TV group 0x04", k8M, 0x04, 0xC0, 18, 6, 6, 6},
        {"no monitor, 50 Hz TV group 0x10", k8M, 0x10, 0xC0, 18, 6, 6, 6},
        {"second monitor group only", k8M, 0x02, 0xC0, 108, 40, 41, 27},
        {"no group", k8M, 0x00, 0xC0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Adapter(c.memory, c.groups, c.mask);
        const int32_t count = EnumerateAll();
        EXPECT_EQ(count, c.total);
        EXPECT_EQ(CountAtDepth(count, 8), c.at8);
        EXPECT_EQ(CountAtDepth(count, 16), c.at16);
        EXPECT_EQ(CountAtDepth(count, 32), c.at32);
        // Word 1 is a running index over the whole list and does not restart at each depth.
        for (int32_t i = 0; i < count; ++i)
            ASSERT_EQ(out_[i].Words[1], static_cast<uint32_t>(i));
        // The slot just past the last descriptor must keep its fill. With no group the count is 0
        // and this checks the very first slot.
        EXPECT_EQ(out_[count].Words[0], kUntouched);
    }
}

TEST_F(EnumerateModes, DescriptorWords) {
    Adapter(k8M, 0x03);
    // The fixed indexes below hold only for this list of 162. With 58, 59 and 45 descriptors per
    // depth, 8-bit entries take 0 to 57, 16-bit entries 58 to 116 and 32-bit entries 117 to 161,
    // so the cases sit at the edges of these ranges.
    ASSERT_EQ(EnumerateAll(), 162);
    // Five bits per colour, the masks expected for the 16-bit format, which is reported as depth
    // 15 by default.
    const uint32_t r = 0x7C00, g = 0x03E0, b = 0x001F;
    struct Case {
        uint32_t index;
        Words words;
    };
    // clang-format off
    const Case cases[] = {
        {0,   {80, 0,   320,  200,  320,  1, 8,  75, 320, 240, 8, 8, 8, 0,        0,      0,    0x0F, 320,  26214, 0}},
        {57,  {80, 57,  1920, 1200, 1920, 1, 8,  75, 320, 240, 8, 8, 8, 0,        0,      0,    0x0F, 1920, 4369,  0}},
        {58,  {80, 58,  320,  200,  640,  1, 15, 75, 320, 240, 8, 8, 8, r,        g,      b,    3,    320,  13107, 0}},
        {117, {80, 117, 320,  200,  1280, 1, 32, 75, 320, 240, 8, 8, 8, 0xFF0000, 0xFF00, 0xFF, 3,    320,  6553,  0}},
        {161, {80, 161, 1600, 1200, 6400, 1, 32, 60, 320, 240, 8, 8, 8, 0xFF0000, 0xFF00, 0xFF, 3,    1600, 1310,  0}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_SAME_SEQUENCE(WordsOf(c.index), c.words);
    }
}

// Every descriptor, on adapters of several memory sizes and groups, against one built word by
// word from its row and format alone (the enumeration works out a width's line once for all
// its rows); written into a buffer that is not 4-byte aligned.
TEST_F(EnumerateModes, EveryDescriptorFromItsRow) {
    struct Case {
        uint32_t memory;
        uint8_t groups;
    };
    const Case cases[] = {
        {k8M, 0x03}, {4u << 20, 0x03}, {k8M + 12345, 0x03}, {k8M, 0x04}, {k8M, 0x02}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.memory << " bytes, groups " << int{c.groups});
        Adapter(c.memory, c.groups);
        std::vector<Words> expected;
        // Formats form the outer loop and rows the inner one, because the position in expected is
        // also the index the library must report in word 1.
        for (const ruziru::PixelFormat& format : ruziru::PixelFormats) {
            for (uint32_t row = 0; row < ruziru::kModeRows; ++row) {
                // Validation reads the context, so Adapter must already have set the memory size
                // and groups. A row refused at this depth takes no index.
                if (ruziru::ValidateEntry(context(), row, format.BitsPerPixel) == 0) continue;
                const ruziru::ModeEntry& e = ruziru::ModeTable[row];
                const uint32_t bytes = (format.BitsPerPixel + 7) / 8;
                // The line is in bytes, and the last words derive from it by integer division. At
                // 320 pixels and 16 bits it is 640 bytes, giving 640 / 2 = 320 pixels and, with 8
                // MiB, 8388608 / 640 = 13107 lines.
                const uint32_t line = ruziru::AlignTo8(bytes * e.Width, true);
                expected.push_back({80,
                                    static_cast<uint32_t>(expected.size()),
                                    e.Width,
                                    e.Height,
                                    line,
                                    1,
                                    format.BitsPerPixel == 16 ? 15 : format.BitsPerPixel,
                                    std::max<uint32_t>(e.Refresh, 60),
                                    320,
                                    240,
                                    8,
                                    8,
                                    8,
                                    format.RedMask,
                                    format.GreenMask,
                                    format.BlueMask,
                                    format.BitsPerPixel <= 8 ? 0x0Fu : 3u,
                                    line / bytes,
                                    c.memory / line,
                                    0});
            }
        }
        // The one extra byte lets the descriptors start at offset 1, which is what misaligns them.
        // They then end exactly at the end of the buffer, with no slack behind the last one.
        std::vector<unsigned char> buffer(expected.size() * 80 + 1, 0xCD);
        ASSERT_EQ(Call(RuziruEnumerateModes, static_cast<uint32_t>(expected.size() * 80),
                       buffer.data() + 1),
                  static_cast<int32_t>(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i) {
            Words got;
            // Copied out bytewise because reading a uint32_t through a misaligned pointer is
            // undefined.
            std::memcpy(got.data(), buffer.data() + 1 + i * 80, 80);
            ASSERT_SAME_SEQUENCE(got, expected[i]) << "descriptor " << i;
        }
    }
}

// TV rows of 50 Hz are reported as 60.
TEST_F(EnumerateModes, FiftyHertzReportedAsSixty) {
    // Two group bits at once: 0x10 alone gives 18 descriptors in CountsByAdapter, and adding 0x20
    // brings the total to 36.
    Adapter(k8M, 0x30);
    const int32_t count = EnumerateAll();
    ASSERT_EQ(count, 36);
    for (int32_t i = 0; i < count; ++i)
        EXPECT_EQ(out_[i].Words[7], 60u) << i;
}

TEST_F(EnumerateModes, HiColorSixteen) {
    struct Case {
        const char* why;
        std::vector<std::pair<std::string, uint32_t>> numbers;
        uint32_t bits;
    };
    // Only the value 16 changes the reported depth; a missing or different number leaves it at 15.
    const Case cases[] = {
        {"missing", {}, 15},
        {"16", {{"HiColor", 16}}, 16},
        {"15", {{"HiColor", 15}}, 15},
        {"anything else", {{"HiColor", 32}}, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        board::BoardOptions options;
        options.numbers = c.numbers;
        Adapter(k8M, 0x03, 0xC0, options);
        ASSERT_EQ(EnumerateAll(), 162);
        // Index 58 is the first 16-bit descriptor. HiColor alters just its word 6: the masks stay
        // five bits per colour and the line stays 320 * 2 = 640 bytes.
        const Words w = WordsOf(58);
        EXPECT_EQ(w[6], c.bits);
        EXPECT_EQ(w[13], 0x7C00u);
        EXPECT_EQ(w[14], 0x03E0u);
        EXPECT_EQ(w[15], 0x001Fu);
        EXPECT_EQ(w[4], 640u);
        // The first 8-bit and first 32-bit descriptors must not react to HiColor.
        EXPECT_EQ(WordsOf(0)[6], 8u);
        EXPECT_EQ(WordsOf(117)[6], 32u);
    }
}

// A short buffer takes the first size / 80 descriptors; the full count is returned.
TEST_F(EnumerateModes, ShortBuffers) {
    Adapter(k8M, 0x03);
    struct Case {
        uint32_t slots;
        uint32_t size;
        uint32_t written;
    };
    // Only whole descriptors are written: 79 / 80 is 0, and 239 / 80 is 2, so the third slot keeps
    // its fill although 79 of its bytes were offered.
    const Case cases[] = {{0, 0, 0}, {1, 79, 0}, {1, 80, 1}, {3, 239, 2}, {3, 240, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(Enumerate(c.slots, c.size), 162);
        for (uint32_t i = 0; i < c.slots; ++i)
            EXPECT_EQ(out_[i].Words[0], i < c.written ? 80u : kUntouched) << i;
    }
    // A null buffer is accepted while the size has no room for a descriptor, which lets a caller
    // ask for the count alone. Refusals shows the other side, where size 80 with null fails.
    EXPECT_EQ(Call(RuziruEnumerateModes, 79, nullptr), 162);
}

TEST_F(EnumerateModes, Refusals) {
    Adapter(k8M, 0x03);
    EXPECT_EQ(Call(RuziruEnumerateModes, 80, nullptr), RuziruFailed);
    // Spoils the context for the rest of the test, so the null-buffer check above has to run while
    // it is still valid.
    context()->Magic = 0;
    EXPECT_EQ(Enumerate(2, 160), RuziruFailed);
    EXPECT_EQ(out_[0].Words[0], kUntouched);
    // Size 0 with a null buffer would otherwise return the count, so the failure here comes from
    // the null first argument.
    EXPECT_EQ(testing_support::CallLibrary(nullptr, RuziruEnumerateModes, 0, nullptr),
              RuziruFailed);
}

}  // namespace

namespace {

using nlohmann::json;

// The tool's modes on boards built from its options: every descriptor written, in one list.
TEST(ToolModes, CountsByBoard) {
    struct Case {
        std::vector<std::string> options;
        int32_t count;
        uint32_t firstSixteenBits;  // word 6 of the first 16-bit descriptor
    };
    const Case cases[] = {
        {{}, 162, 15},
        {{"--memory", "4M"}, 143, 15},
        {{"--no-monitor"}, 18, 15},
        {{"--number", "HiColor=16"}, 162, 16},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--json"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back("modes");
        SCOPED_TRACE(json(args).dump());
        const auto run = tool_support::RunTool(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const json out = json::parse(run.out);
        EXPECT_EQ(out["result"], c.count);
        // Stops the test on a wrong length, since the lines below index into the list.
        ASSERT_EQ(out["modes"].size(), static_cast<size_t>(c.count));
        const json& first = out["modes"][0]["words"];
        ASSERT_EQ(first.size(), 20u);
        EXPECT_EQ(first[0], 80);
        bool seen = false;
        for (const json& m : out["modes"]) {
            // The first 16-bit descriptor is found by its red mask, because its depth word may be
            // 15 or 16 and is the value under test.
            if (m["words"][13] == 0x7C00 && !seen) {
                EXPECT_EQ(m["words"][6], c.firstSixteenBits);
                seen = true;
            }
        }
        // Without this, a list holding no such descriptor would pass with its depth never
        // compared.
        EXPECT_TRUE(seen);
    }
    // The plain-text output groups by reported depth, so 16-bit modes appear under 15 on a board
    // without the HiColor number.
    const auto text = tool_support::RunTool({"modes"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("8 bits per pixel: 58 modes"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("15 bits per pixel: 59 modes"), std::string::npos);
    EXPECT_NE(text.out.find("32 bits per pixel: 45 modes"), std::string::npos);
}

}  // namespace
