// The port trace of an emulator (QEMU or Bochs) against the virtual board's, access by access.
//
// The board's run is the one the replay makes (board_replay.h): the library on the board is
// given the emulator's value at every read it makes, so it takes the emulator's path, while the
// board's trace keeps what the board itself answered. So both traces hold the same accesses, and
// any access that is not where the other machine has it (a parting) is a fault: given the same
// reads, the library makes the same accesses.
//
// On the same accesses:
// - every write must carry the same value: given the same reads the library writes the same;
// - every read is compared by value, keyed by the register it reads (CRTC 0x3e, window register
//   0x100204, ...), except the timer's counts and the status waits, which follow each machine's
//   clock: a difference needs a verdict whose model of the emulator holds for that read;
// - each timer delay is checked on each machine as a counter: its counts within the reload and
//   of one parity, stepping down at one rate from poll to poll; port 0x61 bit 5 against the
//   counts read before it; the parity compared between the machines;
// - each status wait is checked on the emulator: no read before its last met its exit
//   condition (the board's reads there are not the ones the library acted on);
// - the results and the changed record and context words of each step;
// - over the run, whether port 0x61 bit 4 changes, and the timer checks after the script.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "script_run.h"
#include "timer_delay.h"

namespace ruziru_qemu {

// What a compared access tests of the machine: a read of a register the library wrote earlier
// in the run, a read of the state the machine had at power-on, a read of the board's own
// registers (the CRTC past 0x18 and the register window, which no emulator knows), a value the
// library wrote, a timer delay or check, a status wait.
enum class ReadKind { LibraryWrote, PowerOn, BoardOwn, Written, Timer, Wait, PcParts };
inline constexpr ReadKind kReadKinds[] = {
    ReadKind::LibraryWrote, ReadKind::PowerOn, ReadKind::BoardOwn, ReadKind::Written,
    ReadKind::Timer,        ReadKind::Wait,    ReadKind::PcParts};
const char* ReadKindName(ReadKind kind);

struct ReadComparison {
    uint32_t step;
    size_t index;  // among the step's accesses
    ReadKind kind;
    std::string key;     // the register: "CRTC 0x11", "window register 0x100204", ...
    std::string family;  // what a verdict names: "CRTC extension registers (0x19 and up)", ...
    std::string ours;    // on the virtual board
    std::string theirs;  // on the emulator
    bool agree;
    uint32_t their_value = 0;
    uint8_t bits = 8;
    // What the library last wrote to that register on the emulator, when it did.
    std::optional<uint32_t> their_written;
};

// Where the two traces of a step stop holding the same accesses: the library, given the
// emulator's reads, made another access on the board (or the traces end apart).
struct Divergence {
    uint32_t step;
    size_t index;
    std::string ours;
    std::string theirs;
};

// A machine's own trace breaking what its hardware can do (a counter stepping unevenly, a wait
// that went on past its exit condition), wherever the other machine stands.
struct Fault {
    uint32_t step;
    size_t index;
    bool board;  // on the board's trace, else on the emulator's
    std::string text;
};

struct StepResultDifference {
    uint32_t step;
    std::string ours;
    std::string theirs;
};

// The counter's steps from one latched reading to the next, over every delay of a trace.
struct TimerFigures {
    size_t delays = 0;
    uint32_t fewest_counts = UINT32_MAX;
    uint32_t most_counts = 0;
    size_t polls = 0;
};

// Where the board, answering for itself, leaves the path the emulator's reads led the library
// along, and the read that turned it: the last read before that point where the board's own
// value was not the emulator's. What the board does on its own, for the report; not a fault.
struct OwnPath {
    uint32_t step;
    size_t index;           // the first access of the board's own run that is not the emulator's
    std::string cause;      // the register of the read that turned it, empty when none differed
    std::string ours;       // its value on the board
    std::string theirs;     // on the emulator
    size_t own_accesses;    // the board's own run's accesses in that step
    size_t their_accesses;  // the emulator's
};

struct TraceComparison {
    std::vector<ReadComparison> reads;
    std::vector<OwnPath> own_paths;
    std::vector<Divergence> divergences;
    std::vector<Fault> faults;
    std::vector<StepResultDifference> results;
    TimerFigures our_timer, their_timer;
    // The emulator's reads of input status 1 (0x3DA), in order, with where they are (the clock
    // probe's after the script's): what a machine's own model of the status says of them is
    // the verdicts' (StatusModelBreak).
    struct StatusRead {
        uint32_t step;
        size_t index;
        uint8_t value;
    };
    std::vector<StatusRead> their_status_reads;
    // The counts each of the emulator's delays read, in order, with where the delay starts (its
    // read of port 0x61): what a machine's own model says of them is the verdicts'
    // (DelayModelBreak).
    struct DelayCounts {
        uint32_t step;
        size_t first;
        std::vector<TimerReading> readings;
    };
    std::vector<DelayCounts> their_delays;
    // Every port either trace reached, with the number of accesses: "0x3d4 1113, ...".
    std::string our_ports, their_ports;
    // The emulator's accesses as its log gave them, the clock probe's after the script's, with
    // their times where it has them: what a machine's own clock says of them is the verdicts'
    // (ClockModelBreak).
    std::vector<StepAccess> their_accesses;

    size_t agreeing() const;
};

// board_ns_per_access: the board's virtual time of one access (its bus time), 0 when unknown.
TraceComparison CompareRuns(const ScriptRun& board, const ScriptRun& emulator,
                            uint32_t board_ns_per_access = 0);

// Fills comparison.own_paths from the board's own run (its library given its own reads) against
// the emulator's run.
void FindOwnPaths(const ScriptRun& own, const ScriptRun& emulator, TraceComparison& comparison);

// An access as the messages give it: "out8 0x3d4 0x11", "in8 0x3d5".
std::string DescribeAccess(const StepAccess& access);

}  // namespace ruziru_qemu
