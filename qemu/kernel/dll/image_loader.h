// Loads the kernel-mode DLL as a driver's loader would, from the bytes of the multiboot module:
// the sections mapped at a base other than the preferred one (so that every run applies the
// base relocations), .bss zeroed, the relocations applied, the two imports bound by name to the
// kernel's stand-ins for the graphics engine's services, and the one export found.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ruziru/ruziru.h"

namespace ruziru_qemu {

struct LoadedImage {
    RuziruEntryPoint entry = nullptr;  // null when the image was refused
    uint32_t base = 0;
    uint32_t preferred_base = 0;
    uint32_t relocations = 0;  // 32-bit addresses moved
    uint32_t imports = 0;      // addresses bound
};

// Refuses (entry null, the sentence in reason) an image the PE reader refuses, one that is not
// what a kernel-mode DLL must be, one too large for the kernel's room, an import other than the
// two services of win32k.sys by name, and any export but RUZIRU2 (a forwarded one included).
LoadedImage LoadImage(const uint8_t* file, size_t size, char* reason, size_t reason_size);

}  // namespace ruziru_qemu
