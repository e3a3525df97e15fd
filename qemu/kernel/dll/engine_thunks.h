// The graphics engine's two services as the DLL imports them from win32k.sys, bound to the
// kernel's stand-ins.
#pragma once

#include <cstdint>

#include "loader/pe_binding.h"

namespace ruziru_qemu {

// The stand-ins' addresses, in the order of pe::EngineService.
void EngineServices(uint32_t (&addresses)[pe::kEngineServiceCount]);

}  // namespace ruziru_qemu
