// The two-wire bus between the controller and the TV encoder: open-drain lines, each low while
// either side pulls it low.
#pragma once

#include <cstdint>

namespace board {

class Board;

class TwoWireBus {
  public:
    explicit TwoWireBus(Board& board);

    // The controller's output bits (CRTC 0x3F bits 5 and 4): true releases the line.
    void drive_master(bool scl, bool sda);
    // The levels on the bus.
    bool scl() const;
    bool sda() const;

  private:
    Board& board_;
    bool master_scl_ = true;
    bool master_sda_ = true;
};

}  // namespace board
