// EnumerateModes (function 10): one ModeDescriptor per row and pixel format the row test takes.
#pragma once

#include <cstdint>

#include "ruziru/ruziru.h"

namespace ruziru {

int32_t EnumerateModes(TimingContext* context, uint32_t size, void* buffer);

}  // namespace ruziru
