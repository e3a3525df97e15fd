// Channel 2's output with its gate low: in modes 2 and 3 the 8254 sets it high at once, and
// port 0x61 bit 5 shows it so, whatever half of the square wave the count was in.
#include <gtest/gtest.h>

#include "board/board.h"

namespace {

TEST(TimerGate, AGateLowHoldsTheSquareWavesOutputHigh) {
    board::Board board;
    board.out(0x61, 8, 0x01);  // gate on, speaker off
    board.out(0x43, 8, 0xB6);  // channel 2, mode 3
    board.out(0x42, 8, 0x00);
    board.out(0x42, 8, 0x04);  // reload 0x400: a half period of 512 input clocks
    // Into the low half of the period: 600 input clocks on.
    bool seen_low = false;
    for (int i = 0; i < 2000 && !seen_low; ++i)
        seen_low = (board.in(0x61, 8) & 0x20) == 0;
    ASSERT_TRUE(seen_low);
    board.out(0x61, 8, 0x00);  // gate low
    EXPECT_EQ(board.in(0x61, 8) & 0x20, 0x20);
    board.out(0x61, 8, 0x01);  // gate on again: the count restarts high
    EXPECT_EQ(board.in(0x61, 8) & 0x20, 0x20);
}

}  // namespace
