// The port traces of the two machines, compared on the ports both of them model: the VGA
// ports 0x3C0-0x3DF and the interval timer's 0x40-0x43 with 0x61.
//
// Each step's accesses are split into events and aligned event by event: a single access; a
// wait on input status 1 (consecutive reads of 0x3DA, as many as the raster takes); or a
// delay on the timer (from its read of 0x61 through its last timer access). A single read is
// compared by value. A wait is compared by the read that ended it. A delay is compared by its
// protocol, not by the number of its polls (the two clocks differ): the gate and speaker bits
// it found, how it programmed the channel, and what its latched and unlatched readings show of
// a counter in mode 3 (even counts within the reload value). Over the whole run, port 0x61
// bit 4 (refresh toggle) is compared by whether it changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script_run.h"

namespace ruziru_qemu {

// What a compared access tests of the machine: a read of a register the library wrote earlier
// in the run, a read of the state the machine had at power-on, a read of the board's own
// extension registers (which no emulator knows), a value the library wrote (which follows from
// the script and the reads before it), or a timer delay's protocol.
enum class ReadKind { LibraryWrote, PowerOn, Extension, Written, Timer };
inline constexpr ReadKind kReadKinds[] = {ReadKind::LibraryWrote, ReadKind::PowerOn,
                                          ReadKind::Extension, ReadKind::Written, ReadKind::Timer};
const char* ReadKindName(ReadKind kind);

struct ReadComparison {
    uint32_t step;
    ReadKind kind;
    std::string key;     // what was read, as the verdicts name it: "CRTC 0x11", "timer delay", ...
    std::string ours;    // on the virtual board
    std::string theirs;  // on the emulator
    bool agree;
    // For a single read: where it lies among the step's accesses on the board, and the value
    // the emulator read, so that a replay can give the board that value.
    size_t our_index = SIZE_MAX;
    uint32_t their_value = 0;
};

// Where a step's events do not line up: the same library took another path on each machine
// after a read that differed (cause: its key). Only the read compared last before the paths
// part can have turned the library's path: when it agreed, the cause is empty, and no verdict
// excuses the path.
// The reads on such a path have no partner and are not counted among the compared reads.
struct Divergence {
    uint32_t step;
    size_t our_from;  // where the board's part begins among the step's accesses
    std::string ours;
    std::string theirs;
    std::string cause;
    size_t reads;
};

struct StepResultDifference {
    uint32_t step;
    std::string ours;
    std::string theirs;
};

struct TraceComparison {
    std::vector<ReadComparison> reads;
    std::vector<Divergence> divergences;
    // Steps whose result or changed record differs between the machines.
    std::vector<StepResultDifference> results;

    size_t agreeing() const;
};

TraceComparison CompareRuns(const ScriptRun& board, const ScriptRun& qemu);

// True for the ports both machines model.
bool SharedPort(uint16_t port);

}  // namespace ruziru_qemu
