// The monitor on the DAC output: the load that decides where the DAC comparator trips, and the
// display timing the status register and the monitor's report follow.
#pragma once

#include <cstdint>

namespace board {

class Board;

class Monitor {
  public:
    explicit Monitor(Board& board);

    bool attached() const;
    // Input status 0 (0x3C2): bit 4 is the DAC comparator.
    uint8_t input_status0() const;
    // Input status 1 (0x3DA): bit 0 is set while the display is blanked.
    uint8_t input_status1() const;

  private:
    Board& board_;
};

}  // namespace board
