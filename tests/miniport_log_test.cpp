// The miniport's request log stays bounded on a board that runs for long, keeping the latest.
#include <gtest/gtest.h>

#include <cstdint>

#include "board/board.h"
#include "board/miniport.h"

namespace {

TEST(MiniportLog, KeepsTheLatestRequestsWithinItsLimit) {
    board::Board board;
    board::Miniport& miniport = board.miniport();
    uint32_t state = 0;
    uint32_t returned = 0;
    // Staying at or under the limit would let the size check pass without any entry having been
    // dropped.
    const size_t calls = board::Miniport::kLogLimit + 1000;
    for (size_t i = 0; i < calls; ++i) {
        // Keeps the low byte only, so i = 257 writes 1.
        uint8_t written = static_cast<uint8_t>(i);
        uint32_t word = written;
        ASSERT_EQ(miniport.control(board::Miniport::kWriteState, &word, 4, nullptr, 0, &returned),
                  board::Miniport::kStatusSuccess);
    }
    // This read is logged too, and its code differs from the writes before it, which lets back()
    // prove the newest entry was kept.
    ASSERT_EQ(miniport.control(board::Miniport::kReadState, nullptr, 0, &state, 4, &returned),
              board::Miniport::kStatusSuccess);
    EXPECT_LE(miniport.requests().size(), board::Miniport::kLogLimit);
    EXPECT_EQ(miniport.requests().back().code, board::Miniport::kReadState);
    // The last pass wrote the low byte of calls - 1; dropping log entries must not disturb it.
    EXPECT_EQ(state, static_cast<uint8_t>(calls - 1));
}

}  // namespace
