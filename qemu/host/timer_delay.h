// One timer delay of the library, as a trace shows it: from its read of port 0x61 through its
// last timer access; channel 2 loaded in mode 3, then its counts read, the first unlatched and
// the others latched. What the counts can show of the counter that made them is checked here,
// on one machine's trace at a time:
// - each count within the reload (a count of 0 is the moment the count expires, not outside it);
// - all counts of one parity: a counter in mode 3 steps by two;
// - from one latched reading to the next the counter moves down, by steps that differ by no
//   more than one input clock (two counts): each poll is the same code, so on a clock that
//   runs at one rate each takes the same time; a counter that runs upward fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "script_run.h"

namespace ruziru_qemu {

struct TimerReading {
    size_t index;  // of its low byte, among the step's accesses
    uint32_t count;
    bool latched;
    size_t latched_at = SIZE_MAX;  // the latch command's access, for a latched reading
};

struct TimerDelay {
    size_t first = 0;             // among the step's accesses: the read of port 0x61
    uint32_t reload = 0;          // 0x10000 for a written 0; 0 when the delay loaded none
    size_t loaded_at = SIZE_MAX;  // the access that wrote the count's last byte
    std::vector<TimerReading> readings;
    bool low_byte_alone = false;  // a low byte read without its high byte after it
};

TimerDelay ReadTimerDelay(const std::vector<StepAccess>& accesses, size_t first, size_t end);

struct DelayCheck {
    std::string parity;                                  // "even", "odd", or "none" without a count
    std::vector<std::pair<size_t, std::string>> faults;  // where, what
    std::vector<uint32_t> steps;  // counts moved from each reading to the next, in order
    // No latched reading moved from the one before: a counter that stands still, or a clock so
    // slow against the polls that none of this delay's saw a tick. Only when every delay of a
    // run stands still does the counter.
    bool stood_still = false;
};

DelayCheck CheckTimerDelay(const TimerDelay& delay);

// On a machine whose every access takes the same known time (the board's bus time), where each
// reading of a delay in mode 3 departs from the count the 8254 shows that long after its load:
// the count loaded less its low bit, down by two an input clock, from the half period again
// (each byte of an unlatched reading at its own access). Empty when every reading fits.
std::vector<std::pair<size_t, std::string>> CountsAgainstBusTime(const TimerDelay& delay,
                                                                 uint32_t ns_per_access);

}  // namespace ruziru_qemu
