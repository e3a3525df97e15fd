// Channel 2 of the PC's 8254 interval timer (mode/command 0x43, counter 0x42) and the system
// control port 0x61, all derived from the board's virtual clock. The timer's input clock runs
// at 1,193,182 Hz.
#pragma once

#include <cstdint>

#include "board/options.h"
#include "board/port_device.h"

namespace board {

class Board;

class IntervalTimer : public PortDevice {
  public:
    static constexpr uint64_t kInputHz = 1193182;

    explicit IntervalTimer(Board& board);

    uint32_t in(uint16_t port, unsigned bits) override;
    void out(uint16_t port, unsigned bits, uint32_t value) override;

    // The counter as the hardware holds it now (as a faulty channel shows it), and the
    // channel's output level.
    uint16_t counter() const;
    bool output() const;
    uint8_t mode() const { return mode_; }
    uint32_t reload() const { return reload_; }
    bool gate() const { return (control_port_ & 0x01) != 0; }
    uint8_t control_port() const { return control_port_; }

    // Input clocks that pass in the given virtual time.
    static uint64_t ticks_in(uint64_t ns);

    // Channel 1 paces the memory refresh: the firmware loads it with 18, so a refresh request
    // comes every 18 input clocks (15.09 µs), and each one flips bit 4 of port 0x61.
    static constexpr uint64_t kRefreshTicks = 18;
    bool refresh_toggle() const;

  private:
    uint64_t elapsed_ticks() const;
    uint16_t counting_down() const;
    uint16_t faulty_counter() const;
    uint32_t phase(uint64_t ticks, uint32_t period) const;
    void write_control(uint8_t value);
    void write_counter(uint8_t value);
    uint8_t read_counter();
    void start_counting();

    Board& board_;
    const TimerFault fault_;
    uint8_t control_port_ = 0;  // port 0x61: bit 0 gate, bit 1 speaker
    uint8_t access_ = 3;        // 1 low byte, 2 high byte, 3 low then high
    uint8_t mode_ = 3;
    uint32_t reload_ = 0x10000;
    bool counting_ = true;
    uint64_t start_ns_ = 0;      // when the current count began, gate on
    uint64_t frozen_ticks_ = 0;  // ticks counted before the gate went off
    bool write_high_next_ = false;
    uint8_t pending_low_ = 0;
    bool read_high_next_ = false;
    bool latched_ = false;
    uint16_t latch_ = 0;
    // The last phase() answer, ticks % period, carried forward to the next one.
    mutable uint32_t phase_period_ = 0;
    mutable uint64_t phase_ticks_ = 0;
    mutable uint32_t phase_ = 0;
};

}  // namespace board
