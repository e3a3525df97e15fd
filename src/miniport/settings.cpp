// Placeholder until the miniport requests exist.
#include "miniport/settings.h"

namespace ruziru {

uint32_t ReadMemorySize(TimingContext*) {
    return 0x800000;
}

}  // namespace ruziru
