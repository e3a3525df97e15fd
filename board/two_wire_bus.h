// The two-wire bus between the controller and the TV encoder: open-drain lines, each low while
// either side pulls it low. The encoder samples the lines at every change of level, and the
// levels go to the VCD waveform when the board has one.
#pragma once

#include <cstdint>
#include <memory>

namespace board {

class Board;
class VcdWriter;

class TwoWireBus {
  public:
    explicit TwoWireBus(Board& board);
    ~TwoWireBus();
    TwoWireBus(const TwoWireBus&) = delete;
    TwoWireBus& operator=(const TwoWireBus&) = delete;

    // The controller's output bits (CRTC 0x3F bits 5 and 4): true releases the line.
    void drive_master(bool scl, bool sda);
    // The levels on the bus.
    bool scl() const;
    bool sda() const;
    // Ends the waveform file, if there is one, at the present time; throws FileError when it
    // could not all be written. Without this, the board's end ends it, errors unreported.
    void finish_waveform();

  private:
    void start();
    void settle();

    Board& board_;
    bool master_scl_ = true;
    bool master_sda_ = true;
    bool scl_ = true;  // the levels the encoder and the waveform have seen last
    bool sda_ = true;
    bool started_ = false;
    std::unique_ptr<VcdWriter> vcd_;
};

}  // namespace board
