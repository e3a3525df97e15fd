// The calls that set up and describe the TimingContext: functions 0 to 4.
#pragma once

#include <cstdint>

#include "ruziru/ruziru.h"

namespace ruziru {

int32_t GetContextSize(TimingContext* context, uint32_t argument, void* buffer);
int32_t Initialise(TimingContext* context, uint32_t argument, void* buffer);
int32_t GetAdapterInfo(TimingContext* context, uint32_t argument, void* buffer);
int32_t SetMemoryReservation(TimingContext* context, uint32_t argument, void* buffer);
int32_t DescribeInterface(TimingContext* context, uint32_t argument, void* buffer);

}  // namespace ruziru
