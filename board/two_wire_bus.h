// The two-wire bus between the controller and the TV encoder: open-drain lines, each low while
// either side pulls it low. The encoder samples the lines at every change of level, and the
// levels go to the VCD waveform when the board has one.
#pragma once

#include <cstdint>
#include <memory>

#include "board/bus_lines.h"
#include "board/tv_encoder.h"

namespace board {

class Board;
class VcdWriter;

class TwoWireBus {
  public:
    explicit TwoWireBus(Board& board);
    ~TwoWireBus();
    TwoWireBus(const TwoWireBus&) = delete;
    TwoWireBus& operator=(const TwoWireBus&) = delete;

    // The controller's output bits (CRTC 0x3F bits 5 and 4) as bus_lines bits. The controller
    // rewrites both bits each time it moves one, and many of its writes leave them as they
    // were: the lines hold still after every change, so such a write changes nothing on the
    // bus. Before the first use the top bit keeps every write from matching.
    void drive_master(uint8_t lines) {
        if (lines == master_) return;
        change_master(lines);
    }
    // The levels on the bus. Once the bus is in use the levels last seen are the levels now:
    // only a change of the controller's bits moves the encoder.
    bool scl() const { return (master_ & bus_lines::kScl) != 0; }
    bool sda() const { return started() ? (lines_ & bus_lines::kSda) != 0 : power_on_sda(); }
    // Ends the waveform file, if there is one, at the present time; throws files::FileError when it
    // could not all be written. Without this, the board's end ends it, errors unreported.
    void finish_waveform();

  private:
    static constexpr uint8_t kNotStarted = 0x80;

    bool started() const { return (master_ & kNotStarted) == 0; }
    void start();
    void change_master(uint8_t master);
    bool power_on_sda() const;

    Board& board_;
    TvEncoder* encoder_ = nullptr;  // from the first use of the bus
    uint8_t master_ = kNotStarted | bus_lines::kBoth;
    uint8_t lines_ = bus_lines::kBoth;  // the levels the encoder and the waveform have seen last
    std::unique_ptr<VcdWriter> vcd_;
};

}  // namespace board
