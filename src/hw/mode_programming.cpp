// Placeholder until mode programming exists.
#include "hw/mode_programming.h"

namespace ruziru {

uint32_t ProgramMode(TimingContext*, uint32_t, ModeRequest&, uint32_t) { return 0; }
void ProgramTiming(TimingContext*, uint32_t, const TimingRecord&, uint32_t) {}
uint32_t RematchCurrentMode(TimingContext*) { return 0; }

}  // namespace ruziru
