// The TV encoder: a slave on the two-wire bus at 0xEA (write) and 0xEB (read) with a register
// pointer and sixteen registers. It follows start and stop conditions, acknowledges its
// addresses, takes the first byte of a write transfer as the register pointer and every
// further byte as a register write, and answers reads from the pointer; the pointer advances
// after every register byte written or read.
//
// What its registers do:
//   0  format code: a write that changes it re-centres the picture
//   3  pulse register: stored, no effect
//   5  position step lines, active low: each line that falls moves the picture one step
//      (bit 3 X down, bit 2 X up, bit 0 Y down, bit 1 Y up)
//   7, 11  identification, read-only: 0x00 and 0x07
//   8  output control: stored
//   9  connection sense: bit 0 written 1 and then 0 senses the loads; bits 1 to 3 are the
//      read-only report, 0 for a connected load (bit 1 load A, bits 2 and 3 load B)
// Registers 16 and up do not exist: writes are acknowledged and dropped, reads give 0.
//
// Faults of the board options: no encoder (nothing answers); Nak (the register bytes that
// follow the pointer byte are neither acknowledged nor taken); Forget REG (writes of REG are
// acknowledged and dropped, so it reads back its power-on value); SdaLow (the data line is
// held low from power-on).
#pragma once

#include <array>
#include <cstdint>

#include "board/bus_lines.h"

namespace board {

class Board;

class TvEncoder {
  public:
    // The 7-bit bus address, and the address bytes of a write and a read (bit 0 the direction).
    static constexpr uint8_t kBusAddress = 0x75;
    static constexpr uint8_t kWriteAddress = kBusAddress << 1;
    static constexpr uint8_t kReadAddress = kBusAddress << 1 | 1;
    // The registers the board's reports read: the TV format code, and the output control (bits
    // 0 and 1 select the output, bit 0 alone turns it off; bit 7 is the contrast switch).
    static constexpr uint8_t kFormatRegister = 0;
    static constexpr uint8_t kOutputRegister = 8;
    static constexpr unsigned kRegisters = 16;

    explicit TvEncoder(Board& board);

    bool present() const { return present_; }
    // The levels on the bus (bus_lines bits) after a change of either line. The bus calls
    // this on every edge of a transfer, so the edge is told apart here and only its handling
    // is out of line.
    void lines_changed(uint8_t lines) {
        using namespace bus_lines;
        const uint8_t changed = lines_ ^ lines;
        lines_ = lines;
        if (!present_) return;
        if (changed & kScl) {
            if (lines & kScl)
                clock_rose(lines & kSda);
            else
                clock_fell();
        } else if ((changed & kSda) && (lines & kScl)) {
            // The data line moving while the clock is high: start when it falls, stop when it
            // rises.
            if (lines & kSda)
                stop_condition();
            else
                start_condition();
        }
    }
    // Whether the encoder pulls the data line low now. Without an encoder nothing pulls: the
    // state machine never runs, so pulling_ stays false, and the held line needs an encoder.
    bool pulls_sda_low() const { return pulling_ || sda_held_low_; }

    // Sets a register directly, past the bus and the register's behaviour, as another revision
    // of the chip would hold it.
    void set_register(uint8_t reg, uint8_t value) { registers_.at(reg) = value; }

    // The registers as a read returns them.
    const std::array<uint8_t, kRegisters>& registers() const { return registers_; }
    // Where the stepping has moved the picture since the last re-centring.
    int32_t position_x() const { return position_x_; }
    int32_t position_y() const { return position_y_; }
    // Register bytes taken and answered since power-on.
    uint64_t writes() const { return writes_; }
    uint64_t reads() const { return reads_; }
    // Register bytes of a write that the encoder did not acknowledge (the Nak fault).
    uint64_t refused_writes() const { return refused_writes_; }
    uint64_t recentrings() const { return recentrings_; }
    uint64_t senses() const { return senses_; }

  private:
    enum class Phase { Idle, Address, Receive, AcknowledgeOut, Transmit, AcknowledgeIn };

    void start_condition();
    void stop_condition();
    void clock_rose(bool sda);
    void clock_fell();
    void byte_received();
    bool take_byte(uint8_t byte);
    void load_transmit_byte();
    void drive_transmit_bit();
    void write_register(uint8_t reg, uint8_t value);
    uint8_t sense_report() const;
    bool forgets(uint8_t reg) const;

    Board& board_;
    // The board options these come from hold for the board's life.
    const bool present_;
    const bool sda_held_low_;  // the SdaLow fault: the data line held low from power-on
    std::array<uint8_t, kRegisters> registers_{};

    uint8_t lines_ = bus_lines::kBoth;  // the levels seen last
    Phase phase_ = Phase::Idle;
    unsigned bits_ = 0;
    uint8_t shift_ = 0;
    bool reading_ = false;
    bool pointer_next_ = false;  // the next byte of a write transfer is the register pointer
    bool acknowledge_ = false;
    bool master_acknowledged_ = false;
    bool pulling_ = false;
    uint8_t pointer_ = 0;

    int32_t position_x_ = 0;
    int32_t position_y_ = 0;
    uint64_t writes_ = 0;
    uint64_t reads_ = 0;
    uint64_t refused_writes_ = 0;
    uint64_t recentrings_ = 0;
    uint64_t senses_ = 0;
};

}  // namespace board
