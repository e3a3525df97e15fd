// The one-time probes Initialise runs: memory type, TV encoder, monitor sensing.
#pragma once

#include <cstdint>

#include "ruziru/ruziru.h"

namespace ruziru {

uint32_t ProbeMemoryType(TimingContext* context);
void ProbeAdapter(TimingContext* context);
uint32_t SenseMonitor(TimingContext* context);
void SetMonitorAbsent(TimingContext* context, uint32_t absent);

}  // namespace ruziru
