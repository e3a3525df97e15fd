// Channel 2 of the PC's 8254 interval timer (control word and read-back command at 0x43,
// counter 0x42) and the system control port 0x61, all derived from the board's virtual clock.
// The timer's input clock runs at 1,193,182 Hz.
#pragma once

#include <cstdint>

#include "board/fixed_point.h"
#include "board/options.h"
#include "board/port_device.h"
#include "board/timer_registers.h"

namespace board {

class Board;

class IntervalTimer final : public PortDevice {
  public:
    static constexpr uint64_t kInputHz = 1193182;
    static constexpr uint16_t kCounterPort = 0x42;
    static constexpr uint16_t kCommandPort = 0x43;
    static constexpr uint16_t kSystemControlPort = 0x61;

    explicit IntervalTimer(Board& board);

    uint32_t in(uint16_t port, unsigned bits) override;
    void out(uint16_t port, unsigned bits, uint32_t value) override;

    // A command to 0x43 and a read of 0x42: the delays poll the counter with these two (a latch
    // command, then the low and the high byte), so they are defined here and the board reaches
    // them directly rather than through the port table.
    void write_command(uint8_t value) {
        if (pit::selected(value) != pit::kSelectChannel2) {
            if (pit::selected(value) == pit::kSelectReadBack) read_back(value);
            return;  // only channel 2 is modelled
        }
        if (pit::access_field(value) == pit::kAccessLatch) {
            latch();
            return;
        }
        set_mode(value);
    }
    uint8_t read_counter() {
        // The delays' usual read: a byte of a latched count, low then high, no status first.
        if (latched_word_next_) [[likely]] {
            read_high_next_ = !read_high_next_;
            if (read_high_next_) return static_cast<uint8_t>(latch_);
            latched_ = false;
            latched_word_next_ = false;
            return static_cast<uint8_t>(latch_ >> 8);
        }
        if (status_latched_) [[unlikely]] {
            status_latched_ = false;  // a latched status comes before a latched count
            note_latches();
            return status_;
        }
        const uint16_t value = latched_ ? latch_ : counter_out_of_line();
        if (access_ != pit::kAccessLowThenHigh) return read_single_byte(value);
        read_high_next_ = !read_high_next_;
        if (read_high_next_) return static_cast<uint8_t>(value);
        latched_ = false;
        note_latches();
        return static_cast<uint8_t>(value >> 8);
    }

    // The rest of the delays' accesses, also reached directly: the counts they load and the
    // system control port, which gates the channel.
    void write_counter(uint8_t value);
    uint8_t read_system_control() const;
    void write_system_control(uint8_t value);

    // The counter as the hardware holds it now (as a faulty channel shows it), and the
    // channel's output level.
    uint16_t counter() const {
        // The delays' case: a working channel in its square wave, read again within a period
        // of the half period it was last seen in. The reading follows from where that half
        // period began, with no call, so that the board's port access around it keeps nothing
        // but the board.
        const uint32_t half = quick_half_;
        if (half != 0) [[likely]] {
            const uint64_t now = now_ns_;
            if (now < quick_end_ns_) [[likely]] {
                const uint32_t since = static_cast<uint32_t>(now) - quick_start_low_;
                uint32_t into = short_scaled_ticks(since) - quick_origin_;
                if (into >= half && into - half < half) {
                    quick_origin_ += half;
                    quick_second_half_ = !quick_second_half_;
                    into -= half;
                }
                if (into < half) return static_cast<uint16_t>(2 * (half - into));
            }
        }
        return counter_in_general();
    }
    bool output() const;
    // counter() for a read of the counter without a latch (after each load): out of line, so
    // that the platform functions, which also take the latched reads, need fewer registers.
    [[gnu::noinline]] uint16_t counter_out_of_line() const { return counter(); }
    uint8_t mode() const { return mode_; }
    uint32_t reload() const { return reload_; }
    bool gate() const { return (control_port_ & pit::kGate2Bit) != 0; }
    uint8_t control_port() const { return control_port_; }

    // Input clocks that pass in the given virtual time.
    static uint64_t ticks_in(uint64_t ns) {
        if (ns < kScaledTicksLimitNs) [[likely]]
            return scaled_ticks(ns);
        return ticks_in_split(ns);
    }

    // Channel 1 paces the memory refresh: the firmware loads it with 18, so a refresh request
    // comes every 18 input clocks (15.09 µs), and each one flips bit 4 of port 0x61.
    static constexpr uint64_t kRefreshTicks = 18;
    bool refresh_toggle() const;
    static bool refresh_toggle_at(uint64_t ns);

  private:
    static constexpr uint64_t kNsPerSecond = 1000000000;
    // 2^64 x kInputHz / 1e9, rounded up. Below 2^35 ns (34 s; the delays restart the count
    // every few hundred microseconds) the rounding adds less than the least fraction of a tick
    // that ns x kInputHz / 1e9 can have, so one multiply gives the exact floor.
    static constexpr uint64_t kScaledTicksLimitNs = uint64_t{1} << 35;
    static constexpr uint64_t kTicksPerNsScaled = scaled_fraction(kInputHz, kNsPerSecond) + 1;
    static uint64_t scaled_ticks(uint64_t ns) {
#ifdef __SIZEOF_INT128__
        return static_cast<uint64_t>((static_cast<unsigned __int128>(ns) * kTicksPerNsScaled) >>
                                     64);
#else
        // The delays restart the count every few hundred microseconds: the time since it
        // started fits in 32 bits, and the product needs two multiplies rather than four.
        if ((ns >> 32) == 0) [[likely]]
            return multiply_high_short(static_cast<uint32_t>(ns), kTicksPerNsScaled);
        return multiply_high(ns, kTicksPerNsScaled);
#endif
    }
    // The same for a time below 2^32 ns (4.3 s; the delays restart the count every few hundred
    // microseconds), whose ticks fit in 32 bits: on a 32-bit build, two multiplies rather than
    // four and no 64-bit subtraction after them.
    static uint32_t short_scaled_ticks(uint32_t ns) {
#ifdef __SIZEOF_INT128__
        return static_cast<uint32_t>(scaled_ticks(ns));
#else
        return static_cast<uint32_t>(multiply_high_short(ns, kTicksPerNsScaled));
#endif
    }
    // Split so that the product never leaves 64 bits, however long the board has run.
    static uint64_t ticks_in_split(uint64_t ns);

    // refresh_toggle() and output(), defined where port 0x61's read can take the output inline.
    bool refresh_level() const;
    bool output_level() const;
    uint16_t counter_in_general() const;
    uint64_t elapsed_ticks() const;
    uint16_t counting_down() const;
    uint16_t faulty_counter() const;
    uint32_t phase(uint64_t ticks, uint32_t period) const;
    void latch() {
        if (latched_) return;
        latch_ = counter();
        latched_ = true;
        read_high_next_ = false;
        note_latches();
    }
    // Kept by every change of the latches and the byte order.
    void note_latches() {
        latched_word_next_ = latched_ && !status_latched_ && access_ == pit::kAccessLowThenHigh;
    }
    void set_mode(uint8_t value);
    void read_back(uint8_t command);
    uint8_t read_single_byte(uint16_t value);
    void start_counting();
    void note_square_wave();

    Board& board_;
    const uint64_t& now_ns_;  // the board's virtual clock
    const TimerFault fault_;

    // ---- The model: channel 2 and port 0x61 as the hardware holds them. ----
    uint8_t control_port_ = 0;  // port 0x61's bits 0-3
    pit::Access access_ = pit::kAccessLowThenHigh;
    uint8_t mode_ = pit::kModeSquareWave;
    bool bcd_ = false;  // kept for the status byte; the count is always binary
    uint32_t reload_ = 0x10000;
    bool counting_ = true;
    uint64_t start_ns_ = 0;      // when the current count began, gate on
    uint64_t frozen_ticks_ = 0;  // ticks counted before the gate went off
    // The low-then-high flip-flops of writes and reads, and the low byte written so far.
    bool write_high_next_ = false;
    uint8_t pending_low_ = 0;
    bool read_high_next_ = false;
    bool latched_ = false;
    uint16_t latch_ = 0;
    bool status_latched_ = false;
    uint8_t status_ = 0;
    // latched_, no status latched and the low byte then the high: the next read of the counter
    // port is a byte of the latched count.
    bool latched_word_next_ = false;

    // ---- Speed caches: each follows from the model above and changes no answer. They let
    // the delays' polls (three quarters of a TV mode set's accesses) go without a division. ----
    // Half the even reload while a working channel runs its square wave with the gate on (the
    // delays' case), else 0; kept by every change of the mode, the count and the gate.
    uint32_t square_wave_half_ = 0;
    // The same half while the half periods are placed, else 0: quick_origin_ is the ticks
    // since start_ns_ at which the current half period began, and quick_second_half_ says
    // whether it is the second of its period (the output low). A count that starts places them
    // at 0; a reading that finds the counter more than a period on places them again. They are
    // used, and placed, only while the time since the count began is below 2^32 ns, so the
    // ticks since then fit in 32 bits.
    // quick_end_ns_ is when the count becomes 2^32 ns old, and quick_start_low_ the low half of
    // start_ns_: until then the time since the count began is a 32-bit difference.
    mutable uint32_t quick_half_ = 0;
    mutable uint32_t quick_origin_ = 0;
    mutable bool quick_second_half_ = false;
    mutable uint32_t quick_start_low_ = 0;
    mutable uint64_t quick_end_ns_ = 0;
    void place_half_periods(uint32_t half, uint32_t origin, bool second_half) const {
        quick_half_ = half;
        quick_origin_ = origin;
        quick_second_half_ = second_half;
        quick_start_low_ = static_cast<uint32_t>(start_ns_);
        // Within 2^32 ns of 2^64 the sum wraps below start_ns_, and the quick way is not taken.
        quick_end_ns_ = start_ns_ + (uint64_t{1} << 32);
    }
    // The last phase() answer, ticks % period, carried forward to the next one.
    mutable uint32_t phase_period_ = 0;
    mutable uint64_t phase_ticks_ = 0;
    mutable uint32_t phase_ = 0;
    // The refresh requests at refresh_ns_, floor(ns x kInputHz / 18e9), carried forward as
    // their parity and the product's remainder, split in two 32-bit parts (interval_timer.cpp):
    // the next reading, 20 to 35 us later in a delay, adds its step to them with no division
    // and no 64-bit product.
    mutable uint64_t refresh_ns_ = 0;
    mutable uint32_t refresh_remainder_ = 0;
    mutable uint32_t refresh_low_bits_ = 0;
    mutable bool refresh_odd_ = false;
};

}  // namespace board
