// An emulator's log judged by its own clock. The kernel logs the time stamp counter with each
// access, and on both emulators that counter follows the instructions run, as their devices'
// clocks do: on Bochs it is the instruction count itself (bochs_clock.h), on QEMU with -icount
// its virtual nanoseconds, 8 an instruction. So the value of each read that depends on time
// follows from the log itself:
// - on Bochs, each byte of timer 2's count (bochs_timer.h), port 0x61 (timer 2's output in
//   bit 5, the refresh toggle in bit 4, which Bochs flips every 15 microseconds, the gate and
//   speaker bits as last written, bits 2, 3, 6 and 7 clear) and input status 1
//   (bochs_status.h);
// - on QEMU, each byte of timer 2's count (qemu_timer.h); its port 0x61 refresh bit and its
//   input status flip at every read instead, which the comparison's own checks judge.
//
// The moment of an access is its time stamp plus the instructions between the kernel's read
// of the counter and the port instruction: one count for every read, one for every write, the
// same code each time, but the build's to say. They are found from the log: the first pair
// (from 0 to kMaxClockOffset each) under which every read is what the clock gives; where none
// is, the pair whose third differing read comes last, whose differing reads are the faults. Time
// stamps must also rise from each access to the next, and a log with some must have one for
// every access. A log without any (QEMU's own trace of the DLL's run) is not judged here.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "script_run.h"
#include "trace_compare.h"
#include "verdicts.h"

namespace ruziru_qemu {

inline constexpr uint32_t kMaxClockOffset = 32;

struct ClockOffsets {
    uint32_t read = 0, write = 0;  // instructions from the time stamp to the port instruction
};

struct ClockTally {
    size_t predicted = 0, agreeing = 0;
};

struct ClockCheck {
    bool timed = false;                   // the log has time stamps to judge
    std::optional<ClockOffsets> offsets;  // under which every read is as predicted; or the best
    bool fits = false;                    // every read as predicted under the offsets
    ClockTally counts, control, status;   // timer 2's count bytes, port 0x61, port 0x3da
    std::vector<Fault> faults;            // on the emulator's trace
};

ClockCheck CheckClock(const std::vector<StepAccess>& accesses, Machine machine);

}  // namespace ruziru_qemu
