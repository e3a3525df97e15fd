// The 8254's read-back command (a control word whose top two bits are 11): it latches the
// status, the count or both of the channels it selects, and the status is read first.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "board/board.h"

namespace {

constexpr uint16_t kCounter = 0x42;
constexpr uint16_t kCommand = 0x43;

struct ReadBackCase {
    const char* name;
    uint8_t control;             // the control word written first
    std::vector<uint8_t> count;  // the count bytes written after it
    uint8_t command;             // the read-back command
    std::vector<int> reads;      // the bytes read at once after it; -1: a live count byte
    bool count_latched;          // the reads after the status hold still as time passes
};

const ReadBackCase kCases[] = {
    // Channel 2 in mode 3, low then high, counting: output high, no null count.
    {"StatusOfTheSquareWave", 0xB6, {0x00, 0x04}, 0xE8, {0xB6}, false},
    {"StatusThenCount", 0xB6, {0x00, 0x04}, 0xC8, {0xB6, 0x00, 0x04}, true},
    {"CountAlone", 0xB6, {0x00, 0x04}, 0xD8, {0x00, 0x04}, true},
    // A control word with no count after it: the null count flag.
    {"NullCountBeforeTheCount", 0xB6, {}, 0xE8, {0xF6}, false},
    // Mode 0, low byte only, BCD: the status gives the control word's bits back.
    {"ModeZeroLowByteBcd", 0x91, {0x40}, 0xE8, {0x91}, false},
    // Channels 0 and 1 only: nothing of channel 2 is latched.
    {"OtherChannelsLeaveChannel2", 0xB6, {0x00, 0x04}, 0xE6, {}, false},
};

void PrintTo(const ReadBackCase& c, std::ostream* os) {
    *os << c.name;
}

// Accesses of 10 ns: the reads after a load come before the first input clock (838 ns), so a
// count latched then is the count loaded.
board::BoardOptions QuickBus() {
    board::BoardOptions options;
    options.bus_ns = 10;
    return options;
}

class TimerReadBack : public ::testing::TestWithParam<ReadBackCase> {};

TEST_P(TimerReadBack, LatchesWhatItSelects) {
    const ReadBackCase& c = GetParam();
    board::Board board(QuickBus());
    board.out(0x61, 8, 0x01);  // gate on
    board.out(kCommand, 8, c.control);
    for (uint8_t byte : c.count)
        board.out(kCounter, 8, byte);
    board.out(kCommand, 8, c.command);
    for (size_t i = 0; i < c.reads.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(board.in(kCounter, 8), c.reads[i]);
    }
    if (c.count_latched) return;
    // Nothing latched is left: after time passes, a read gives the live count's low byte.
    board.advance_ns(100000);
    const uint16_t live = board.timer().counter();
    EXPECT_EQ(board.in(kCounter, 8), static_cast<uint32_t>(live & 0xFF));
}

INSTANTIATE_TEST_SUITE_P(Commands, TimerReadBack, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

// A latched status that has not been read keeps its value through a second read-back, and
// the latched count stays through time until both its bytes are read.
TEST(TimerReadBackLatch, ASecondCommandKeepsWhatIsLatched) {
    board::Board board(QuickBus());
    board.out(0x61, 8, 0x01);
    board.out(kCommand, 8, 0xB6);
    board.out(kCounter, 8, 0x00);
    board.out(kCounter, 8, 0x04);  // a half period of 512 input clocks
    board.out(kCommand, 8, 0xC8);  // status and count, output high
    // Into the low half: about 600 input clocks on.
    board.advance_ns(500000);
    ASSERT_EQ(board.in(0x61, 8) & 0x20, 0u);
    board.out(kCommand, 8, 0xC8);
    EXPECT_EQ(board.in(kCounter, 8), 0xB6u);  // the first status, output high
    EXPECT_EQ(board.in(kCounter, 8), 0x00u);
    EXPECT_EQ(board.in(kCounter, 8), 0x04u);
    // Both read: the next command latches the low half's status.
    board.out(kCommand, 8, 0xE8);
    EXPECT_EQ(board.in(kCounter, 8), 0x36u);
}

}  // namespace
