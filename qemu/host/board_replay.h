// The comparison that finds, by replay, the read that turned the library's path. Where a step's
// accesses part (a path taken on one machine only), the board runs the script again with the
// emulator's value given at the first differing read of that step before the parting, and the
// step is compared again: when the parting is gone, that read caused it, and only a verdict on
// that read excuses the path. An earlier verdict in the same call excuses nothing.
//
// The board's reads are replaced at the library's port functions (the linker's --wrap), so this
// is linked only into the programs that compare against an emulator.
#pragma once

#include "board/options.h"
#include "script_run.h"
#include "trace_compare.h"

namespace ruziru_qemu {

TraceComparison CompareWithReplay(const board::BoardOptions& options, const ScriptRun& machine);

}  // namespace ruziru_qemu
