// Bochs's log judged by its own clock. The kernel logs the time stamp counter with each
// access, and on Bochs that counter is the instruction count its devices follow
// (bochs_clock.h). So the value of every read that depends on time follows from the log
// itself: each byte of timer 2's count (bochs_timer.h), port 0x61 (timer 2's output in bit 5,
// the refresh toggle in bit 4, which Bochs flips every 15 microseconds, the gate and speaker
// bits as last written, bits 2, 3, 6 and 7 clear) and input status 1 (bochs_status.h).
//
// The moment of an access is its time stamp plus the instructions between the kernel's read
// of the counter and the port instruction: one count for every read, one for every write, the
// same code each time, but the build's to say. They are found from the log, as the one pair
// (from 0 to kMaxClockOffset each) under which every read is what Bochs's clock gives; where no
// pair is, the reads that differ under the pair that explains the longest start of the run are
// the faults. Time stamps must also rise from each access to the next.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "script_run.h"
#include "trace_compare.h"

namespace ruziru_qemu {

inline constexpr uint32_t kMaxClockOffset = 64;

struct ClockOffsets {
    uint32_t read = 0, write = 0;  // instructions from the time stamp to the port instruction
};

struct ClockTally {
    size_t predicted = 0, agreeing = 0;
};

struct ClockCheck {
    std::optional<ClockOffsets> offsets;  // under which every read is as predicted; or the best
    size_t fitting = 0;                   // pairs of offsets under which every read is
    ClockTally counts, control, status;   // timer 2's count bytes, port 0x61, port 0x3da
    std::vector<Fault> faults;            // on the emulator's trace
};

ClockCheck CheckBochsClock(const std::vector<StepAccess>& accesses);

}  // namespace ruziru_qemu
