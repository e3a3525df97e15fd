// 32-bit access to the controller's internal registers through the register window: CRTC 0x38
// selects what the next access to the window data port means, and is left as it was found.
#pragma once

#include <cstdint>

#include "ruziru/ruziru.h"

namespace ruziru {

// The memory timing register: its power-on value is probed, and the memory tuning item sets it.
inline constexpr uint32_t kMemoryTimingRegister = 0x100204;

uint32_t ReadWindow32(TimingContext* context, uint32_t address);
void WriteWindow32(TimingContext* context, uint32_t address, uint32_t value);

}  // namespace ruziru
