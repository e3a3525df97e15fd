// The settings store as the library reaches it: number text, value names, the value requests
// that reach the miniport, the board state byte and the timing masks loaded at start.
#include <cstring>
#include <string>
#include <vector>

#include "board/options.h"
#include "entry/timing_masks.h"
#include "fixture.h"
#include "miniport/miniport_requests.h"
#include "miniport/number_text.h"
#include "miniport/settings.h"
#include "miniport/value_names.h"

namespace {

using board::Miniport;
using board::SettingsStore;
using testing_support::BoardTest;

// ---- number text ----------------------------------------------------------------------------

struct ParseCase {
    const char* text;
    // A base of 0 yields 0 for the texts tried with it, with digits ("12") and without ("  ").
    uint32_t base;
    int32_t expected;
};

// The rows pin the grammar: leading spaces, then an optional '-', then an optional '+', then
// digits up to the first character that is not one. The order of the signs matters, so "-+7" is -7
// while "+-7" stops at the '-' and gives 0. Results wrap at 32 bits: "fff10003" in base 16 is
// 0xFFF10003, read back as -983037. The literal "1\xB0" "1" is split because the hex escape would
// otherwise take in the following 1.
TEST(ParseNumberTest, ReadsTextsAsTheStoreHoldsThem) {
    // clang-format off
    const ParseCase cases[] = {
        {"  -12",       10, -12},
        {"-+7",         10, -7},
        {"+-7",         10, 0},
        {"+5",          10, 5},
        {"12ab",        10, 12},
        {"",            10, 0},
        {"   ",         10, 0},
        {"\t5",         10, 0},           // only spaces are skipped
        {":5",          10, 35},          // ':' counts as digit 3
        {"@",           10, 9},           // '@' counts as digit 9
        {"FF",          16, 255},
        {"ff",          16, 255},
        {"7fffffff",    16, 2147483647},
        {"fff10003",    16, -983037},
        {"ffffffff",    16, -1},
        {"100000000",   16, 0},           // wraps without an overflow check
        {"4294967296",  10, 0},
        {"zZ",          36, 35 * 36 + 35},
        {"12",          0,  0},
        {"  ",          0,  0},
        {"1\xB0" "1",   10, 1},           // a byte above 0x7F ends the digits
        {"-",           10, 0},
    };
    // clang-format on
    for (const ParseCase& c : cases) {
        // The base is part of the trace because "12" and the blank text occur in more than one
        // base or form.
        SCOPED_TRACE(std::string("'") + c.text + "' base " + std::to_string(c.base));
        EXPECT_EQ(ruziru::ParseNumber(c.text, c.base), c.expected);
    }
    // A null text is kept out of the table because the trace message builds a std::string from the
    // text.
    EXPECT_EQ(ruziru::ParseNumber(nullptr, 10), 0);
}

struct FormatCase {
    // Unsigned so that one bit pattern can be tried both ways: 0xFFFFFFFB is "-5" in base 10 and
    // "fffffffb" in base 16, as the sign is written in base 10 only.
    uint32_t value;
    int32_t base;
    const char* expected;
};

// The limit is ten digits, not ten characters: -2147483648 in base 10 is accepted with its sign as
// an eleventh character, but 0xFFFFFFFF in base 8 has eleven digits and gives an empty text. In
// base 2 the edge lies between 1023, with ten ones, and 1024. Bases 1, 17 and -10 also give an
// empty text instead of a partial one.
TEST(FormatNumberTest, WritesDigitsWithinItsStore) {
    // clang-format off
    const FormatCase cases[] = {
        {static_cast<uint32_t>(-5), 10, "-5"},
        {static_cast<uint32_t>(-5), 16, "fffffffb"},
        {0,          10, "0"},
        {0,          2,  "0"},
        {255,        16, "ff"},
        {123,        2,  "1111011"},
        {0x80000000, 10, "-2147483648"},
        {0x7FFFFFFF, 10, "2147483647"},
        {0xFFFFFFFF, 16, "ffffffff"},
        {0xFFFFFFFF, 8,  ""},             // 11 digits: more than the store holds
        {07777777777, 8, "7777777777"},   // 10 digits: the most it holds
        {1023,       2,  "1111111111"},
        {1024,       2,  ""},
        {999999999,  9,  "2520607100"},
        {12345,      1,  ""},
        {12345,      17, ""},
        {12345,      -10, ""},
    };
    // clang-format on
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " base " + std::to_string(c.base));
        char out[ruziru::kNumberTextBytes + 4];
        // The fill makes the four guard bytes behind the real store recognisable, so a write past
        // kNumberTextBytes shows up in the loop below.
        std::memset(out, '#', sizeof(out));
        // The caller's own pointer comes back even when the number is refused and the text is
        // empty.
        EXPECT_EQ(ruziru::FormatNumber(out, c.value, c.base), out);
        EXPECT_STREQ(out, c.expected);
        for (size_t i = ruziru::kNumberTextBytes; i < sizeof(out); ++i)
            EXPECT_EQ(out[i], '#') << "written beyond the caller's store at " << i;
    }
}

// ---- value names ----------------------------------------------------------------------------

struct NameCase {
    const char* base;
    // In the order width, height, depth, refresh rate, as the mode calls below pass them.
    uint32_t fields[4];
    const char* expected;
};

// Width and height are written only as a pair: {0, 768, 16, 0} loses the 768 and becomes
// "RefreshRatex16". Depth and rate are each dropped when zero, and each brings its own 'x', so
// that separator stays even straight after the base name. Numbers are written as signed decimals,
// which is why 0xFFFFFFFF appears as -1.
TEST(BuildModeValueNameTest, JoinsTheNonZeroNumbers) {
    // clang-format off
    const NameCase cases[] = {
        {"Adjust",      {800, 600, 8, 75},  "Adjust800x600x8x75"},
        {"RefreshRate", {1024, 768, 0, 0},  "RefreshRate1024x768"},
        {"MODES_USED\\", {640, 480, 8, 0},  "MODES_USED\\640x480x8"},
        {"RefreshRate", {0, 768, 16, 0},    "RefreshRatex16"},
        {"TvPos",       {640, 0, 8, 0},     "TvPosx8"},
        {"Adjust",      {0, 0, 0, 60},      "Adjustx60"},
        {"Adjust",      {0, 0, 0, 0},       "Adjust"},
        {"RefreshRate", {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
         "RefreshRate-1x-1x-1x-1"},
    };
    // clang-format on
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.expected);
        char out[ruziru::kValueNameBytes];
        EXPECT_EQ(ruziru::BuildModeValueName(c.base, c.fields[0], c.fields[1], c.fields[2],
                                             c.fields[3], out),
                  out);
        EXPECT_STREQ(out, c.expected);
    }
}

// The base alone is longer than the buffer, so the result is the cut base with none of the mode
// numbers, still ended by a NUL in the last byte of kValueNameBytes.
TEST(BuildModeValueNameTest, NeverGrowsPastItsBuffer) {
    const std::string base(100, 'B');
    char out[ruziru::kValueNameBytes + 8];
    std::memset(out, '#', sizeof(out));
    // The returned pointer is covered by the table test; here only the content and the guard bytes
    // count.
    ruziru::BuildModeValueName(base.c_str(), 1024, 768, 16, 75, out);
    EXPECT_EQ(std::string(out), std::string(ruziru::kValueNameBytes - 1, 'B'));
    for (size_t i = ruziru::kValueNameBytes; i < sizeof(out); ++i)
        EXPECT_EQ(out[i], '#');
}

// ---- requests that reach the miniport ---------------------------------------------------

class SettingsTest : public BoardTest {
  protected:
    // A context that reaches the miniport without running Initialise.
    void MakeLinked(board::BoardOptions options = {}) {
        MakeBoard(std::move(options));
        // Assigned after MakeBoard so that nothing done while the board is built can overwrite it.
        context_.MiniportHandle = board::Board::kMiniportHandle;
    }
    // Looked up again on each call, because a test may call MakeLinked several times and a
    // reference kept from an earlier board must not be used after that.
    Miniport& miniport() { return board().miniport(); }
    SettingsStore& store() { return miniport().store(); }
};

TEST_F(SettingsTest, ValueNamesReachTheStoreAsSpelled) {
    MakeLinked();
    // clang-format off
    const std::pair<const char*, const char*> names[] = {
        {ruziru::kValueMemorySize,      "HardwareInformation.MemorySize"},
        {ruziru::kValueTimingGroup,     "TimingGroup"},
        {ruziru::kValueTimingMask,      "TimingMask"},
        {ruziru::kValueTvTimingGroup,   "TvTimingGroup"},
        {ruziru::kValueHiColor,         "HiColor"},
        {ruziru::kValueTvFlickerFilter, "TvFlickerFilter"},
        {ruziru::kValueTvBrightness,    "TvBrightness"},
        {ruziru::kValueTvOutputPort,    "TvOutputPort"},
        {ruziru::kValueTvContrast,      "TvContrast"},
        {ruziru::kValueFastRam,         "FastRam"},
        {ruziru::kValueAgpSideband,     "AGPSideband"},
        {ruziru::kValueAgp2xMode,       "AGP2XMode"},
        {ruziru::kValueTvPos,           "TvPos"},
        {ruziru::kValueAdjust,          "Adjust"},
        {ruziru::kValueRefreshRate,     "RefreshRate"},
        {ruziru::kValueModesUsed,       "MODES_USED\\"},
    };
    // clang-format on
    uint32_t value = 100;
    // Each pair checks a constant against a literal spelling. The write and the read back go
    // through the constant, the store lookup goes through the literal, so a misspelt constant
    // fails even though it would agree with itself.
    for (const auto& [constant, spelled] : names) {
        SCOPED_TRACE(spelled);
        // Cleared so that requests()[0] is this name's write and not a request left from the
        // previous round.
        miniport().clear_requests();
        EXPECT_EQ(ruziru::WriteNumber(context(), constant, value), 0u);
        ASSERT_EQ(miniport().requests().size(), 1u);
        const Miniport::Request& request = miniport().requests()[0];
        EXPECT_EQ(request.code, Miniport::kWriteValue);
        EXPECT_SAME_SEQUENCE(request.name, SettingsStore::name(spelled));
        EXPECT_EQ(request.size, 4u);
        EXPECT_EQ(store().number(spelled), value);
        EXPECT_EQ(ruziru::ReadNumber(context(), constant, 0), value);
        // A different number for each name, from 100 to 115, so a value left under another name
        // cannot pass for this one.
        ++value;
    }
}

TEST_F(SettingsTest, ReadRequestCarriesTheNameAndTheCapacity) {
    MakeLinked();
    store().put_text("RefreshRate800x600x16", "75");
    char text[ruziru::kTextValueBytes];
    // The rate of 0 leaves the fourth number out of the name. The result is 0 for success, unlike
    // ReadValue, which returns a byte count.
    EXPECT_EQ(ruziru::ReadModeText(context(), ruziru::kValueRefreshRate, text, 800, 600, 16, 0),
              0u);
    EXPECT_STREQ(text, "75");
    ASSERT_EQ(miniport().requests().size(), 1u);
    const Miniport::Request& request = miniport().requests()[0];
    EXPECT_EQ(request.code, Miniport::kReadValue);
    EXPECT_SAME_SEQUENCE(request.name, u"RefreshRate800x600x16");
    // The size sent with a read is the room in the buffer, not the length of the stored text "75".
    EXPECT_EQ(request.size, ruziru::kTextValueBytes);
    EXPECT_EQ(request.status, Miniport::kStatusSuccess);
}

TEST_F(SettingsTest, NamesLongerThanTheRequestArriveCutAndTerminated) {
    MakeLinked();
    // The miniport refuses a name without its NUL, so a stored value proves termination.
    for (size_t length : {63u, 64u, 90u}) {
        SCOPED_TRACE(length);
        miniport().clear_requests();
        const std::string name(length, 'N');
        EXPECT_EQ(ruziru::WriteNumber(context(), name.c_str(), 7), 0u);
        ASSERT_EQ(miniport().requests().size(), 1u);
        EXPECT_SAME_SEQUENCE(miniport().requests()[0].name,
                             SettingsStore::name(name.substr(0, 63)));
        // The value sits under the first 63 characters, so two longer names that differ only after
        // that point would address the same value.
        EXPECT_EQ(store().number(name.substr(0, 63)), 7u);
    }
}

struct NumberCase {
    const char* what;
    std::vector<uint8_t> stored;  // empty: no value
    // Separates a value that exists with no bytes from one that does not exist; both have an empty
    // vector in stored.
    bool present;
    uint32_t expected;
};

// Bytes are taken lowest first and missing upper bytes read as zero, so {0x34, 0x12} gives 0x1234.
// A stored zero is a real value and does not bring in the default. The default is returned when
// there are no bytes or more than the four that fit; a longer value is not cut down to its first
// four.
TEST_F(SettingsTest, ReadNumberTakesShortValuesAndFallsBackWhenMissing) {
    // clang-format off
    const NumberCase cases[] = {
        {"stored zero",   {0, 0, 0, 0},             true,  0},
        {"four bytes",    {0x78, 0x56, 0x34, 0x12}, true,  0x12345678},
        {"two bytes",     {0x34, 0x12},             true,  0x1234},
        {"one byte",      {0xFF},                   true,  0xFF},
        {"no bytes",      {},                       true,  0xDEFA017},
        {"six bytes",     {1, 2, 3, 4, 5, 6},       true,  0xDEFA017},  // longer than the word
        {"missing",       {},                       false, 0xDEFA017},
    };
    // clang-format on
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new board for each row, so the value stored by one row cannot answer the next.
        MakeLinked();
        if (c.present) store().put(u"FastRam", c.stored);
        EXPECT_EQ(ruziru::ReadNumber(context(), ruziru::kValueFastRam, 0xDEFA017), c.expected);
    }
}

TEST_F(SettingsTest, StoreFaultsReadAsMissingAndLeaveTheStoreAlone) {
    board::BoardOptions reads;
    reads.store_fault = board::StoreFault::Reads;
    // The stored 0x21 differs from the default of 3 used below, so the result tells which of the
    // two was returned.
    reads.numbers = {{"TimingGroup", 0x21}};
    MakeLinked(reads);
    EXPECT_EQ(ruziru::ReadNumber(context(), ruziru::kValueTimingGroup, 3), 3u);
    EXPECT_EQ(ruziru::ReadMemorySize(context()), 0x800000u);
    // Starts with old content to show that a failed read empties the buffer and does not leave the
    // earlier text for the caller to use.
    char text[ruziru::kTextValueBytes] = "stale";
    EXPECT_EQ(ruziru::ReadModeText(context(), ruziru::kValueTvPos, text, 640, 480, 8, 0), 1u);
    EXPECT_STREQ(text, "");
    // Only reads fail on this board, so the write succeeds, and the store is inspected directly
    // because ReadNumber could not confirm it.
    EXPECT_EQ(ruziru::WriteNumber(context(), ruziru::kValueTimingGroup, 5), 0u);
    EXPECT_EQ(store().number("TimingGroup"), 5u);

    // The second half uses a board on which only writes fail. Each write call must return 1 and
    // the stored 0x21 must survive.
    board::BoardOptions writes;
    writes.store_fault = board::StoreFault::Writes;
    writes.numbers = {{"TimingGroup", 0x21}};
    MakeLinked(writes);
    EXPECT_EQ(ruziru::WriteNumber(context(), ruziru::kValueTimingGroup, 5), 1u);
    EXPECT_EQ(ruziru::WriteModeText(context(), ruziru::kValueTvPos, "10", 640, 480, 8, 0), 1u);
    EXPECT_EQ(ruziru::RecordModeUsed(context(), 640, 480, 8), 1u);
    EXPECT_EQ(store().number("TimingGroup"), 0x21u);
    EXPECT_FALSE(store().bytes("TvPos640x480x8"));
    // Reads still work here, so the stored number comes back and not the default of 3.
    EXPECT_EQ(ruziru::ReadNumber(context(), ruziru::kValueTimingGroup, 3), 0x21u);
}

struct TextCase {
    const char* what;
    std::vector<uint8_t> stored;
    bool present;
    // 0 when a text was read, 1 when the value is missing or too long for the buffer.
    uint32_t result;
    std::string expected;
};

// A value of exactly 80 bytes without a NUL is accepted, but its last byte gives way to the
// terminator and 79 characters remain. One byte more and the read fails with an empty text. An
// empty stored text also reads as "", so only the result separates it from a failure.
TEST_F(SettingsTest, ReadModeTextAlwaysTerminatesWhatItReads) {
    std::vector<uint8_t> full(ruziru::kTextValueBytes, 'a');  // 80 bytes, no NUL
    std::vector<uint8_t> over(ruziru::kTextValueBytes + 1, 'a');
    // clang-format off
    const TextCase cases[] = {
        {"text with NUL",      {'1', '0', 0},  true,  0, "10"},
        {"text without NUL",   {'1', '0'},     true,  0, "10"},
        {"80 bytes, no NUL",   full,           true,  0, std::string(79, 'a')},
        {"81 bytes",           over,           true,  1, ""},
        {"empty text",         {0},            true,  0, ""},
        {"missing",            {},             false, 1, ""},
    };
    // clang-format on
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.what);
        MakeLinked();
        if (c.present) store().put(u"TvPos720x480x8", c.stored);
        char text[ruziru::kTextValueBytes];
        // Filled with a non-zero byte so that a terminator found later must have been written by
        // the call.
        std::memset(text, 'Z', sizeof(text));
        EXPECT_EQ(ruziru::ReadModeText(context(), ruziru::kValueTvPos, text, 720, 480, 8, 0),
                  c.result);
        // strnlen keeps the check inside the array even if no terminator was written; the next
        // line then requires that one was found.
        EXPECT_EQ(std::string(text, strnlen(text, sizeof(text))), c.expected);
        EXPECT_LT(strnlen(text, sizeof(text)), sizeof(text));
    }
}

TEST_F(SettingsTest, WritesStoreTextsWithTheirNulAndRecordModesUsed) {
    MakeLinked();
    EXPECT_EQ(ruziru::WriteModeText(context(), ruziru::kValueAdjust, "fffb0003", 800, 600, 8, 75),
              0u);
    // Nine bytes for eight characters: the NUL is stored as part of the value.
    EXPECT_EQ(store().bytes("Adjust800x600x8x75"),
              (SettingsStore::Bytes{'f', 'f', 'f', 'b', '0', '0', '0', '3', 0}));
    // Recording a mode stores the number 1 under a name made from the mode, with no rate in it.
    EXPECT_EQ(ruziru::RecordModeUsed(context(), 640, 480, 8), 0u);
    EXPECT_EQ(store().number("MODES_USED\\640x480x8"), 1u);
    // WriteValue stores exactly the bytes given and adds no terminator, in contrast to
    // WriteModeText above.
    EXPECT_EQ(ruziru::WriteValue(context(), "Raw", "\x01\x02\x03", 3), 0u);
    EXPECT_EQ(store().bytes("Raw"), (SettingsStore::Bytes{1, 2, 3}));
    char buffer[8] = {};
    // The count is what was stored, 3, and not the 8 bytes offered. A missing value gives 0.
    EXPECT_EQ(ruziru::ReadValue(context(), "Raw", buffer, sizeof(buffer)), 3u);
    EXPECT_EQ(ruziru::ReadValue(context(), "Missing", buffer, sizeof(buffer)), 0u);
}

// Reads report a null buffer as 0 bytes and writes as 1, while the mode text calls return 1 both
// ways. A null name with a number to write is refused as well. FastRam is stored beforehand, so a
// result of 0 cannot be explained by a missing value.
TEST_F(SettingsTest, NullBuffersFailWithoutARequest) {
    MakeLinked();
    store().put_number("FastRam", 1);
    EXPECT_EQ(ruziru::ReadValue(context(), "FastRam", nullptr, 4), 0u);
    EXPECT_EQ(ruziru::WriteValue(context(), "FastRam", nullptr, 4), 1u);
    EXPECT_EQ(ruziru::ReadValue(context(), nullptr, nullptr, 0), 0u);
    EXPECT_EQ(ruziru::WriteNumber(context(), nullptr, 1), 1u);
    EXPECT_EQ(ruziru::ReadModeText(context(), ruziru::kValueTvPos, nullptr, 1, 2, 8, 0), 1u);
    EXPECT_EQ(ruziru::WriteModeText(context(), ruziru::kValueTvPos, nullptr, 1, 2, 8, 0), 1u);
    // The refusal has to come before the miniport is called, so not even a failed request may be
    // recorded.
    EXPECT_TRUE(miniport().requests().empty());
}

TEST_F(SettingsTest, MemorySizeFallsBackToEightMegabytes) {
    MakeLinked();
    // The board supplies a memory size of its own, as the next test shows, so it has to be removed
    // before the fallback can be seen.
    store().erase("HardwareInformation.MemorySize");
    EXPECT_EQ(ruziru::ReadMemorySize(context()), 8388608u);
    store().put_number("HardwareInformation.MemorySize", 0x1000000);
    EXPECT_EQ(ruziru::ReadMemorySize(context()), 0x1000000u);
}

// Values that look like "nothing stored" are included on purpose: 0 and 0xFFFFFFFF are returned as
// they are and do not lead to the 8 MB fallback.
TEST_F(SettingsTest, ExplicitMemorySizeNumberWinsOverTheBoard) {
    for (uint32_t size : {0u, 1u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(size);
        board::BoardOptions options;
        options.memory_size = 4u << 20;
        options.numbers = {{"HardwareInformation.MemorySize", size}};
        MakeLinked(options);
        EXPECT_EQ(ruziru::ReadMemorySize(context()), size);
    }
    // The same board without the explicit number, to show that the 4 MB option does reach the
    // store and was really overridden above.
    board::BoardOptions options;
    options.memory_size = 4u << 20;
    MakeLinked(options);
    EXPECT_EQ(ruziru::ReadMemorySize(context()), 4u << 20);
}

// ---- mode set and board state -------------------------------------------------------------

TEST_F(SettingsTest, SetModeSendsTheWholeRequest) {
    MakeLinked();
    const ModeRequest request{800, 600, 16, 800, 1000, 1600, 75, 2};
    ruziru::MiniportSetMode(context(), request);
    ASSERT_EQ(miniport().mode_sets().size(), 1u);
    EXPECT_SAME_SEQUENCE(miniport().mode_sets()[0],
                         (Miniport::ModeSet{800, 600, 16, 800, 1000, 1600, 75, 2}));
    // The mode set appears in the general request log too, so tests of request order can see it.
    EXPECT_EQ(miniport().requests().back().code, Miniport::kSetMode);
}

// The new state is (before & keep) | bits. For the last row 0x41 & 0xC1 is 0x41, and adding 0x3C
// gives 0x7D. Bits outside keep are lost unless bits sets them again.
TEST_F(SettingsTest, BoardStateKeepsMaskedBitsAndAddsNewOnes) {
    struct Case {
        uint8_t before, keep, bits, after;
    };
    // clang-format off
    const Case cases[] = {
        {0xFF, 0xFE, 0x00, 0xFE},
        {0x00, 0xFE, 0x01, 0x01},
        {0xFF, 0xF9, 0x04, 0xFD},
        {0x86, 0x7F, 0x00, 0x06},
        {0x41, 0xC1, 0x3C, 0x7D},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The bytes are widened to int because a uint8_t would be streamed as a character.
        SCOPED_TRACE(testing::Message() << std::hex << int{c.before} << " keep " << int{c.keep});
        board::BoardOptions options;
        options.board_state = c.before;
        MakeLinked(options);
        EXPECT_EQ(ruziru::ReadBoardState(context()), c.before);
        // ReadBoardState has just logged a request of its own, which would upset the count below.
        miniport().clear_requests();
        ruziru::UpdateBoardState(context(), c.keep, c.bits);
        EXPECT_EQ(miniport().state(), c.after);
        // An update is a read followed by a write, two separate requests, so the state byte is
        // fetched afresh each time and not kept in the context.
        ASSERT_EQ(miniport().requests().size(), 2u);
        EXPECT_EQ(miniport().requests()[0].code, Miniport::kReadState);
        EXPECT_EQ(miniport().requests()[1].code, Miniport::kWriteState);
    }
}

// ---- timing masks -----------------------------------------------------------------------------

struct MaskCase {
    const char* what;
    bool monitor;
    uint8_t state_before;
    // Numbers placed in the store before loading; a name left out makes the loader use its
    // default.
    std::vector<std::pair<std::string, uint32_t>> numbers;
    // The three masks expected in the context, then the state byte expected in the miniport.
    uint8_t timing_group, attribute, tv_group, state_after;
};

// Without stored numbers the groups are 0x03 and the attributes 0xC0, while the TV groups depend
// on the state byte: 0x04 from 0x00, 0x10 from 0x03 or 0xFF. A stored TV number, even 0, wins over
// the state. Without a monitor the TV groups replace the timing groups. In these rows bit 2 of the
// new state is set when the final timing groups go beyond 0x03, and the low two bits are both set
// for TV groups 0x10 and both clear for 0x04, 0x08 and 0.
TEST_F(SettingsTest, LoadTimingMasksFillsMasksAndTellsTheMiniport) {
    // clang-format off
    const MaskCase cases[] = {
        {"monitor, nothing stored",           true,  0x00, {},                          0x03, 0xC0, 0x04, 0x00},
        {"monitor, all state bits set",       true,  0xFF, {},                          0x03, 0xC0, 0x10, 0xFB},
        {"no monitor, 50 Hz family",          false, 0x03, {{"TimingGroup", 3}},        0x10, 0xC0, 0x10, 0x07},
        {"no monitor, 60 Hz family",          false, 0x00, {},                          0x04, 0xC0, 0x04, 0x04},
        {"low bytes of wide numbers",         true,  0x00, {{"TimingGroup", 0x123},
                                                            {"TimingMask", 0x1FF},
                                                            {"TvTimingGroup", 0x208}},  0x23, 0xFF, 0x08, 0x04},
        {"stored TV family over the state",   true,  0x02, {{"TvTimingGroup", 0x04},
                                                            {"TimingGroup", 0x0F}},     0x0F, 0xC0, 0x04, 0x04},
        {"no monitor, no TV groups at all",   false, 0x06, {{"TvTimingGroup", 0}},      0x00, 0xC0, 0x00, 0x00},
    };
    // clang-format on
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.what);
        board::BoardOptions options;
        options.board_state = c.state_before;
        options.numbers = c.numbers;
        MakeLinked(options);
        // Set after MakeLinked and before the load, because the load decides from this flag
        // whether the timing groups survive.
        context_.DisplayFlags = c.monitor ? RUZIRU_DISPLAY_MONITOR : 0;
        ruziru::LoadTimingMasks(context());
        EXPECT_EQ(context_.TimingGroupMask, c.timing_group);
        EXPECT_EQ(context_.AttributeMask, c.attribute);
        EXPECT_EQ(context_.TvTimingGroupMask, c.tv_group);
        EXPECT_EQ(miniport().state(), c.state_after);
    }
}

// The state has to be read first because it selects the default for TvTimingGroup. The closing
// read and write are the pair that a state update makes, and they come last because the new bits
// depend on the masks just loaded. State requests carry no name.
TEST_F(SettingsTest, LoadTimingMasksReadsStateThenValuesThenUpdatesState) {
    MakeLinked();
    context_.DisplayFlags = RUZIRU_DISPLAY_MONITOR;
    ruziru::LoadTimingMasks(context());
    std::vector<std::pair<uint32_t, std::u16string>> seen;
    for (const Miniport::Request& r : miniport().requests())
        seen.emplace_back(r.code, r.name);
    const std::vector<std::pair<uint32_t, std::u16string>> expected = {
        {Miniport::kReadState, u""},           {Miniport::kReadValue, u"TimingGroup"},
        {Miniport::kReadValue, u"TimingMask"}, {Miniport::kReadValue, u"TvTimingGroup"},
        {Miniport::kReadState, u""},           {Miniport::kWriteState, u""},
    };
    EXPECT_SAME_SEQUENCE(seen, expected);
}

// Goes through the whole of Initialise and does not set DisplayFlags by hand, so it also covers
// the way from the missing monitor to the mask rule. The stored 0x3F must give way to the TV
// groups 0x20.
TEST_F(SettingsTest, WithoutAMonitorInitialiseKeepsOnlyTheTvGroups) {
    board::BoardOptions options;
    options.monitor = false;
    options.numbers = {{"TimingGroup", 0x3F}, {"TvTimingGroup", 0x20}};
    MakeInitialised(options);
    EXPECT_EQ(context_.TimingGroupMask, 0x20);
    EXPECT_EQ(context_.TvTimingGroupMask, 0x20);
    // Only the low three bits are compared: 0x20 lies beyond 0x03, which sets bit 2, and as a TV
    // group it sets the lower two.
    EXPECT_EQ(miniport().state() & 0x07, 0x07);
}

}  // namespace
