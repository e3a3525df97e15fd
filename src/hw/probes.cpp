// Placeholder until the board's chips exist: nothing is found.
#include "hw/probes.h"

namespace ruziru {

uint32_t ProbeMemoryType(TimingContext* /*context*/) {
    return 1;
}
void ProbeAdapter(TimingContext* /*context*/) {}
uint32_t SenseMonitor(TimingContext* /*context*/) {
    return 0;
}
void SetMonitorAbsent(TimingContext* /*context*/, uint32_t /*absent*/) {}

}  // namespace ruziru
