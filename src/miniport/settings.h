// The named values of the settings store, reached through the miniport.
#pragma once

#include <cstdint>

#include "ruziru/ruziru.h"

namespace ruziru {

uint32_t ReadMemorySize(TimingContext* context);

}  // namespace ruziru
