// Checks of the PC's interval timer that the library's own delays never make, run after the
// call script on each machine through the port functions it is given (not logged, so that the
// script's trace stays the library's): channel 2's output read through a long poll of port
// 0x61 and the latched count in turn, until the counter has reloaded twice (the output held
// against the counts: it changes at each reload and only there), the count and the output
// while the gate is low in mode 3, and what port 0x61's bits 2 and 3 (the parity and channel
// check enables) read back after a write. One JSON line:
//   {"timer_checks":{"output_in_long_poll":"changes","output_against_counts":"follows",
//                    "reloads_in_long_poll":2,"count_with_gate_low":"holds",
//                    "output_with_gate_low":1,"bits_2_3_read_back":"0xc"}}
#pragma once

#include <cstdint>

#include "script_output.h"

namespace ruziru_qemu {

struct TimerPorts {
    uint8_t (*read8)(uint16_t port);
    void (*write8)(uint16_t port, uint8_t value);
};

void RunTimerChecks(const ScriptOutput& output, const TimerPorts& ports);

}  // namespace ruziru_qemu
