// Channel 2 of QEMU's 8254 in mode 3, from its virtual clock in nanoseconds (with -icount the
// instructions run, 8 ns each at shift 3, which the time stamp counter counts too). QEMU keeps
// no counter: the count's last byte notes the moment it was written, and a read computes the
// input clocks since then, d = nanoseconds x 1193182 / 10^9 rounded down, and the count as
// reload - (2d mod reload) (a reload of 0 is 65536), so it steps by two through the reload's
// parity. A latch command keeps the count of that moment until both its bytes are read;
// without one, reads give the low then the high byte of the count at each read. Until the run
// has loaded the counter, low then high byte, its count is unknown.
#pragma once

#include <cstdint>
#include <optional>

#include "count_readout.h"

namespace ruziru_qemu {

class QemuChannel2 {
  public:
    void control_word(uint8_t word, uint64_t ns);
    void count_byte(uint8_t byte, uint64_t ns);
    std::optional<uint8_t> read(uint64_t ns);

  private:
    std::optional<uint16_t> count_at(uint64_t ns) const;

    bool modelled_ = false;  // programmed for mode 3, low then high byte
    std::optional<uint64_t> loaded_at_;
    uint32_t reload_ = 0;
    std::optional<uint8_t> low_byte_;
    CountReadout readout_;
};

}  // namespace ruziru_qemu
