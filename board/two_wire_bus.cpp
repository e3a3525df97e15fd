#include "board/two_wire_bus.h"

#include "board/board.h"

namespace board {

TwoWireBus::TwoWireBus(Board& board) : board_(board) {}

void TwoWireBus::drive_master(bool scl, bool sda) {
    master_scl_ = scl;
    master_sda_ = sda;
}

bool TwoWireBus::scl() const {
    return master_scl_;
}
bool TwoWireBus::sda() const {
    return master_sda_;
}

}  // namespace board
