// Placeholder until the property handlers exist: every slot is empty.
#include "props/property_call.h"

namespace ruziru {

int32_t PropertyCall(TimingContext*, uint32_t, void*) {
    return ResultNotAvailable;
}

}  // namespace ruziru
