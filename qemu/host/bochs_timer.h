// Channel 2 of the 8254 as Bochs counts it in mode 3, the square wave the library's delays
// use, at each input clock of Bochs's clock (bochs_clock.h). What it does, read from its
// model of the 8254:
// - a control word stops the counter (its count holds) and sets the output high;
// - the count's second byte puts the written value in the counter; at the next input clock
//   the counter loads it less its low bit, and from then on moves down by two a clock;
// - a square wave of reload R, with R' = R & ~1: the output is high for R'/2 clocks and low
//   for R'/2 (even R), or high and low for R'/2 + 1 each (odd R: each half ends on a count of
//   0, a period of R + 1 clocks where the data sheet's is R), the counter loading R' again at
//   each change;
// - a latch command keeps the count of that moment until both its bytes are read; without
//   one, reads give the low then the high byte of the count at each read;
// - the gate low stops the counter and sets the output high; the gate high starts it again
//   from the reload at the next clock.
// Only what the library's delays do is modelled: a counter programmed for mode 3 with the low
// then the high byte. Until the run shows the counter programmed, the count and the output are
// unknown.
#pragma once

#include <cstdint>
#include <optional>

#include "count_readout.h"

namespace ruziru_qemu {

class BochsChannel2 {
  public:
    // Each at the input clock it happens (the clocks never run backwards).
    void control_word(uint8_t word, uint64_t clock);
    void count_byte(uint8_t byte, uint64_t clock);
    void gate(bool high, uint64_t clock);
    // A read of the counter port: the byte it gives, when known.
    std::optional<uint8_t> read(uint64_t clock);
    // Timer 2's output (port 0x61 bit 5), when known.
    std::optional<bool> output(uint64_t clock) const;

  private:
    // Unknown: not programmed as modelled. Held: the count stands (after a control word, or
    // the gate low). Loading: it loads the reload at the clock after `since_`, holding until
    // then. Counting: it loaded at `since_`.
    enum class State { Unknown, Held, Loading, Counting };
    void advance(uint64_t clock);
    bool counting_at(uint64_t clock) const;
    uint64_t clocks_since_load(uint64_t clock) const;
    std::optional<uint16_t> count_at(uint64_t clock) const;

    State state_ = State::Unknown;
    std::optional<uint16_t> held_;  // the count while it stands
    uint32_t reload_ = 0;
    bool written_ = false;  // a whole count written since the control word
    uint64_t since_ = 0;
    std::optional<uint8_t> low_byte_;  // the written count's low byte, until its high byte
    bool gate_ = true;                 // as Bochs starts; the run's writes of port 0x61 set it
    CountReadout readout_;
};

}  // namespace ruziru_qemu
