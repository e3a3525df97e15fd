/*
 * Turns the DLL's file bytes into a callable image in one static buffer: the checks run first,
 * then the sections are placed and bound, and the entry address is set last. A refusal leaves a
 * sentence in the caller's buffer and returns an empty record with a null entry. A second
 * successful load overwrites the first image.
 */
#include "image_loader.h"

#include "loader/pe_kernel_rules.h"
#include "loader/pe_reader.h"

namespace ruziru_qemu {

namespace {

// Room for the mapped image: ruziru.dll takes 60 KiB.
constexpr uint32_t kImageRoom = 1u << 20;
alignas(4096) uint8_t g_image[kImageRoom];

// A sentence of the kernel's own.
void Refuse(char* reason, size_t size, const char* sentence) {
    // Keeps one byte for the terminator: a size of 4 holds three characters, and a size of 0
    // writes nothing.
    size_t used = 0;
    for (const char* c = sentence; *c != 0 && used + 1 < size; ++c)
        reason[used++] = *c;
    if (size > 0) reason[used] = 0;
}

bool Refused(const pe::Error& error, char* reason, size_t size) {
    if (error.ok()) return false;
    pe::Describe(error, reason, size);
    return true;
}

uint32_t Address(const void* pointer) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

}  // namespace

LoadedImage LoadImage(const uint8_t* file, size_t size,
                      const uint32_t (&services)[pe::kEngineServiceCount], char* reason,
                      size_t reason_size) {
    LoadedImage loaded;
    pe::Image image;
    uint32_t entry_rva = 0;
    // The chain stops at the first refusal, so a later check runs only on an image the earlier
    // ones accepted.
    if (Refused(image.Open({file, size}), reason, reason_size) ||
        Refused(pe::CheckKernelImage(image), reason, reason_size) ||
        Refused(pe::CheckBindings(image, &entry_rva), reason, reason_size))
        return {};
    const pe::Headers& headers = image.headers();
    // Must come before Place, which writes the image into g_image.
    if (headers.image_size > kImageRoom) {
        Refuse(reason, reason_size, "the image is larger than the kernel's 1 MiB for it");
        return {};
    }
    loaded.base = Address(g_image);
    loaded.preferred_base = headers.image_base;
    // Equal bases would leave the relocations nothing to move.
    if (loaded.base == loaded.preferred_base) {
        Refuse(reason, reason_size, "the image prefers the kernel's own base");
        return {};
    }
    loaded.relocations = pe::Place(image, g_image, loaded.base, services);
    pe::Import import;
    for (pe::Imports imports = image.imports(); imports.Next(&import);)
        ++loaded.imports;
    loaded.entry =
        reinterpret_cast<RuziruEntryPoint>(reinterpret_cast<uintptr_t>(g_image + entry_rva));
    return loaded;
}

}  // namespace ruziru_qemu
