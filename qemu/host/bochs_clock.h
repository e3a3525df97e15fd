// Bochs's clock as our runs set it (`clock: sync=none`, `cpu: ips=`kBochsIps): the machine's
// time is its count of instructions run, which its time stamp counter also counts from the
// processor's reset. Its devices see that count in whole microseconds (the instructions
// divided by the instructions a microsecond, rounded down), and its 8254 gives its counters
// the input clocks of the microseconds gone by since it started: microseconds x 1193181 / 10^6,
// rounded down, counted from the start as one total so that no rounding is lost between reads.
#pragma once

#include <cstdint>

namespace ruziru_qemu {

inline constexpr uint64_t kBochsIps = 4'000'000;
// The input clocks a second of Bochs's 8254 (its own figure, one below the 1.193182 MHz of a
// PC's crystal divided by 12).
inline constexpr uint64_t kBochsTimerHz = 1'193'181;

constexpr uint64_t BochsMicroseconds(uint64_t instructions) {
    return instructions * 1'000'000 / kBochsIps;
}

constexpr uint64_t BochsInputClocks(uint64_t microseconds) {
    return microseconds * kBochsTimerHz / 1'000'000;
}

}  // namespace ruziru_qemu
