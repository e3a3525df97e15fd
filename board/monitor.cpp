#include "board/monitor.h"

#include "board/board.h"

namespace board {

Monitor::Monitor(Board& board) : board_(board) {}

bool Monitor::attached() const {
    return board_.options().monitor;
}

uint8_t Monitor::input_status0() const {
    return 0x00;
}

uint8_t Monitor::input_status1() const {
    return 0x00;
}

}  // namespace board
