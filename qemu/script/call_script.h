// The fixed script of library calls that runs both in the kernel under QEMU and on the virtual
// board: a display driver's start, a few mode sets, the mode calls after them, some properties
// and TV override codes. Each call's result and the words it changed go out as one JSON line.
#pragma once

#include <cstdint>

#include "script_output.h"

namespace ruziru_qemu {

// The settings value both machines' stores hold for the script, so that with no monitor sensed
// (QEMU's DAC comparator never trips) the monitor modes stay on offer and the mode sets reach
// the timing records, GTF and the read-back.
inline constexpr char kTvGroupName[] = "TvTimingGroup";
inline constexpr uint32_t kTvGroupMonitorModes = 0x03;

// Runs every step on a context of its own, against the miniport behind the handle. Returns
// the number of steps run.
uint32_t RunCallScript(const ScriptOutput& output, uint32_t miniportHandle);

}  // namespace ruziru_qemu
