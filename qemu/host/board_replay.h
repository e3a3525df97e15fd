// The board given the emulator's reads. The board runs the call script again, and at every
// port read the library makes its port function answers with the value the emulator read at the
// same access of the same step, as long as the library's accesses in that step are the
// emulator's (the same direction, width and port, in order); from the first that is not, the
// board answers for itself. The board's trace keeps what the board itself answered, so the
// comparison holds the board's reads against the emulator's on the emulator's path, access by
// access, and any access the library makes otherwise given the same reads is a fault.
//
// The run is bounded: past kReplayAccessBound accesses in one step the board's trace stops (the
// library's own bounds end its loops) and the run ends with ReplayBoundError, saying where.
//
// The board's reads are replaced at the library's port functions (the linker's --wrap), so this
// is linked only into the programs that compare against an emulator.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "board/options.h"
#include "script_run.h"
#include "trace_compare.h"

namespace ruziru_qemu {

inline constexpr uint32_t kReplayAccessBound = 1u << 20;

struct ReplayBoundError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The board's run, given the emulator's reads. Throws ReplayBoundError when a step passes
// `bound` accesses.
ScriptRun RunGivenReads(const board::BoardOptions& options, const ScriptRun& emulator,
                        uint32_t bound = kReplayAccessBound);

// The comparison of the emulator's run with the board's given its reads. Throws
// ReplayBoundError.
TraceComparison CompareWithReplay(const board::BoardOptions& options, const ScriptRun& emulator);

}  // namespace ruziru_qemu
