// The monitor on the DAC output. Its load decides where the DAC comparator trips: a loaded
// output (a monitor attached) needs about twice the level of an open one to reach the
// comparator's reference. It also sees the timing the CRT controller scans.
#pragma once

#include <cstdint>
#include <optional>

#include "board/display_timing.h"

namespace board {

class Board;

class Monitor {
  public:
    // The lowest DAC level (6-bit units) at which the comparator clears.
    static constexpr uint8_t kAttachedClearingLevel = 30;
    static constexpr uint8_t kOpenClearingLevel = 15;

    explicit Monitor(Board& board);

    bool attached() const;

    // The level at and above which the comparator clears; none: it never clears. Tests set it
    // to place the trip point; the board options give the default.
    std::optional<uint8_t> clearing_level() const { return clearing_level_; }
    void set_clearing_level(std::optional<uint8_t> level) { clearing_level_ = level; }

    // Input status 0 bit 4: set while the level the DAC drives stays below the reference.
    bool comparator_below(uint8_t level) const;

    // What the CRTC and the pixel synthesiser hold now.
    DisplayTiming timing() const;

  private:
    Board& board_;
    std::optional<uint8_t> clearing_level_;
};

}  // namespace board
