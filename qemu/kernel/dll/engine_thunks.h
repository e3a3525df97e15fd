// The graphics engine's two services as the DLL imports them from win32k.sys, bound to the
// kernel's stand-ins.
#pragma once

#include <cstdint>

#include "loader/pe_error.h"

namespace ruziru_qemu {

// The address of the stand-in for the named service, or 0 for a name the kernel does not
// provide.
uint32_t EngineService(const pe::Text& name);

}  // namespace ruziru_qemu
