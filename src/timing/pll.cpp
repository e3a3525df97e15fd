// Placeholder until the synthesiser search exists.
#include "timing/pll.h"

namespace ruziru {

uint32_t SearchPllCoefficients(uint32_t&, uint32_t&, uint32_t&, uint32_t&) {
    return 1;
}
uint32_t AchievableClock(TimingContext*, uint32_t frequency) {
    return frequency;
}
uint32_t ProgramPll(TimingContext*, uint32_t, uint32_t) {
    return 1;
}

}  // namespace ruziru
