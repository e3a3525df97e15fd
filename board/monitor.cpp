/*
 * Answers the comparator from a trip level that the board options choose at construction, while
 * attached and timing ask the board again on each call.
 */
#include "board/monitor.h"

#include "board/board.h"

namespace board {

Monitor::Monitor(Board& board)
    : board_(board),
      clearing_level_(board.options().monitor ? kAttachedClearingLevel : kOpenClearingLevel) {}

bool Monitor::attached() const {
    return board_.options().monitor;
}

bool Monitor::comparator_below(uint8_t level) const {
    return !clearing_level_ || level < *clearing_level_;
}

DisplayTiming Monitor::timing() const {
    return programmed_display_timing(board_);
}

}  // namespace board
