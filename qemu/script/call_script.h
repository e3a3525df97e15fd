// The fixed script of library calls that runs both in the kernel under QEMU or Bochs and on the
// virtual board: a display driver's start, every function number, mode sets at each depth from
// each timing source, every property with every operation code, every TV control code. Each
// call's result and the words it changed go out as one JSON line.
#pragma once

#include <cstdint>

#include "ruziru/ruziru.h"
#include "script_output.h"

namespace ruziru_qemu {

// The settings value both machines' stores hold for the script, so that with no monitor sensed
// (QEMU's DAC comparator never trips) the monitor modes stay on offer and the mode sets reach
// the timing records, GTF and the read-back.
inline constexpr char kTvGroupName[] = "TvTimingGroup";
inline constexpr uint32_t kTvGroupMonitorModes = 0x03;

// Runs every step through the entry (the library's own, or the one found in a loaded image) on
// a context of its own, against the miniport behind the handle. Returns the number of steps.
uint32_t RunCallScript(const ScriptOutput& output, uint32_t miniportHandle, RuziruEntryPoint entry);

}  // namespace ruziru_qemu
