// What a display driver's library must be for the graphics engine's loader, beyond a kernel-mode
// image (pe_kernel_rules.h), and the one way such an image is placed in memory: the rules and
// the steps that the tool's loader and the QEMU kernel's share, so that both accept and refuse
// the same images. Freestanding like the reader.
//
//     uint32_t entry_rva;
//     error = pe::CheckBindings(image, &entry_rva);
//     pe::Place(image, memory, base, services);  // image_size bytes at memory, mapped at base
#pragma once

#include <stdint.h>

#include "loader/pe_error.h"
#include "loader/pe_reader.h"

namespace pe {

// The engine's services a library may import, by name, from win32k.sys (in any letter case,
// as module names are compared).
enum EngineService : uint32_t {
    kDeviceIoControl = 0,
    kMultiByteToUnicodeN = 1,
    kEngineServiceCount = 2,
};
extern const char* const kEngineServiceNames[kEngineServiceCount];
extern const char kEngineModule[];  // "win32k.sys"
extern const char kEntryName[];     // "RUZIRU2"

// Refuses an import the loaders do not provide (another module, an ordinal, another name) and
// an image without RUZIRU2, with it twice, forwarded, or outside an executable section. Other
// exports are allowed: the engine looks up only the one it calls. On success *entry_rva is
// RUZIRU2's address in the image.
Error CheckBindings(const Image& image, uint32_t* entry_rva);

// Writes the image as it runs at base: image_size bytes at memory (the headers and sections,
// zeros elsewhere), every absolute address moved by base minus the preferred base (modulo 2^32,
// as the image's own arithmetic is), and each import's slot given services[its service]. Only
// for an image that Open, CheckKernelImage and CheckBindings accepted. Returns the relocations
// applied.
uint32_t Place(const Image& image, uint8_t* memory, uint32_t base,
               const uint32_t (&services)[kEngineServiceCount]);

}  // namespace pe
