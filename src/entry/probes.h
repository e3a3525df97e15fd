// The one-time probes Initialise runs: memory type, TV encoder, monitor sensing, and the fix of
// the memory timing on boards with more than 4 MiB.
#pragma once

#include <cstdint>

#include "ruziru/ruziru.h"

namespace ruziru {

// Reads of input status 1 that SenseMonitor spends at most waiting for the active display:
// about a second at the bus's microsecond per access, ten milliseconds even on a bus a hundred
// times faster, where one frame's vertical blanking lasts a few milliseconds at most.
inline constexpr uint32_t kActiveDisplayWaitReads = 0x100000;

// 0 when bits 3 and 4 of window register 0x100000 are both set, else 1.
uint32_t ProbeMemoryType(TimingContext* context);
// TV encoder, stored TV settings, monitor, board state byte, memory timing fix.
void ProbeAdapter(TimingContext* context);
// 1 when the DAC comparator shows a monitor's load, else 0.
uint32_t SenseMonitor(TimingContext* context);
// Sets (absent non-zero) or clears bit 17 of window register 0x680600.
void SetMonitorAbsent(TimingContext* context, uint32_t absent);

}  // namespace ruziru
