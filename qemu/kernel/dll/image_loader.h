// Loads the kernel-mode DLL as a driver's loader would, from the bytes of the multiboot module:
// with the PE pipeline the tool's loader runs too (loader/pe_kernel_rules.h, pe_binding.h), the
// sections placed at a base other than the preferred one (so that every run applies the base
// relocations), .bss zeroed, the relocations applied and the two imports bound to the kernel's
// stand-ins for the graphics engine's services. Freestanding: the host's tests run it too.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "loader/pe_binding.h"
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
// what a kernel-mode DLL must be or breaks the engine's import and export rules, and one too
// large for the kernel's room or preferring its address. services: the stand-ins' addresses.
LoadedImage LoadImage(const uint8_t* file, size_t size,
                      const uint32_t (&services)[pe::kEngineServiceCount], char* reason,
                      size_t reason_size);

}  // namespace ruziru_qemu
