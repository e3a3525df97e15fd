// Placeholder until the mode tables exist.
#include "modes/enumerate.h"

namespace ruziru {

int32_t EnumerateModes(TimingContext*, uint32_t, void*) {
    return 0;
}

}  // namespace ruziru
