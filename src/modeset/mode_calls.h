// The mode calls of the function table: functions 5 to 8.
#pragma once

#include <cstdint>

#include "ruziru/ruziru.h"

namespace ruziru {

int32_t ValidateMode(TimingContext* context, uint32_t argument, void* buffer);
int32_t SetMode(TimingContext* context, uint32_t argument, void* buffer);
int32_t DisableMode(TimingContext* context, uint32_t argument, void* buffer);
int32_t ReapplyMode(TimingContext* context, uint32_t argument, void* buffer);

}  // namespace ruziru
