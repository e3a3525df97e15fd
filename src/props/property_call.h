// PropertyCall (function 0x1001): hands a PropertyRequest to the handler of a property number.
#pragma once

#include <cstdint>

#include "ruziru/ruziru.h"

namespace ruziru {

int32_t PropertyCall(TimingContext* context, uint32_t number, void* request);

}  // namespace ruziru
