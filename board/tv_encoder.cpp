#include "board/tv_encoder.h"

#include "board/board.h"

namespace board {

TvEncoder::TvEncoder(Board& board) : board_(board) {
    registers_[7] = 0x00;
    registers_[11] = 0x07;
}

bool TvEncoder::present() const {
    return board_.options().tv_encoder;
}

}  // namespace board
