/*
 * Maps a DLL file into one static buffer and makes it ready to call: it checks the image, copies
 * it, relocates it, binds its imports and finds its single export. Each stage relies on the one
 * before, and the first failure writes a reason and returns an empty result. The buffer is shared
 * by all calls, so a second load overwrites the first image, and a failed load may leave it partly
 * filled.
 */
#include "image_loader.h"

#include "engine_thunks.h"
#include "loader/pe_kernel_rules.h"
#include "loader/pe_reader.h"

namespace ruziru_qemu {

namespace {

// Room for the mapped image: ruziru.dll takes 60 KiB.
constexpr uint32_t kImageRoom = 1u << 20;
// Page aligned, so section offsets that are multiples of 4096 stay page aligned in memory.
alignas(4096) uint8_t g_image[kImageRoom];

constexpr char kEngineModule[] = "win32k.sys";
constexpr char kExportName[] = "RUZIRU2";

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Module names compare as the loader compares them, in either case; function names exactly.
bool Same(const pe::Text& text, const char* name, bool any_case) {
    // The text is counted and the name ends in a zero, so both must end together: a mere prefix on
    // either side is no match.
    uint32_t i = 0;
    for (; i < text.length && name[i] != 0; ++i)
        if ((any_case ? Lower(text.bytes[i]) != Lower(name[i]) : text.bytes[i] != name[i]))
            return false;
    return i == text.length && name[i] == 0;
}

// A sentence of the loader's own, with an optional name from the file after it.
void Refuse(char* reason, size_t size, const char* sentence, const pe::Text* name = nullptr) {
    // Text that does not fit is cut off, with the last byte kept for the terminating zero.
    size_t used = 0;
    auto put = [&](char c) {
        if (used + 1 < size) reason[used++] = c;
    };
    for (const char* c = sentence; *c != 0; ++c)
        put(*c);
    if (name != nullptr) {
        put(':');
        put(' ');
        for (uint32_t i = 0; i < name->length; ++i) {
            const char c = name->bytes[i];
            // Quotes, backslashes and bytes outside printable ASCII become '?', so a name from the
            // file cannot break a quoted string it is put into.
            put(c >= 0x20 && c < 0x7F && c != '"' && c != '\\' ? c : '?');
        }
    }
    if (size > 0) reason[used] = 0;
}

// True means stop: the reason has then been filled in.
bool Refused(const pe::Error& error, char* reason, size_t size) {
    if (error.ok()) return false;
    pe::Describe(error, reason, size);
    return true;
}

uint32_t Address(const void* pointer) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

}  // namespace

LoadedImage LoadImage(const uint8_t* file, size_t size, char* reason, size_t reason_size) {
    LoadedImage loaded;
    pe::Image image;
    if (Refused(image.Open({file, size}), reason, reason_size)) return {};
    if (Refused(pe::CheckKernelImage(image), reason, reason_size)) return {};
    const pe::Headers& headers = image.headers();
    if (headers.image_size > kImageRoom) {
        Refuse(reason, reason_size, "the image is larger than the kernel's 1 MiB for it");
        return {};
    }
    loaded.base = Address(g_image);
    loaded.preferred_base = headers.image_base;
    if (loaded.base == loaded.preferred_base) {
        Refuse(reason, reason_size, "the image prefers the kernel's own base");
        return {};
    }

    // The headers and sections at their addresses, zeros everywhere else: .bss among them.
    image.CopyTo(g_image);

    // The subtraction may wrap, which is harmless in 32 bits: base 0x00100000 less preferred
    // 0x10000000 gives 0xF0100000, and adding that to 0x10001234 gives 0x00101234.
    const uint32_t delta = loaded.base - loaded.preferred_base;
    auto relocations = image.relocations();
    for (uint32_t rva; relocations.Next(&rva); ++loaded.relocations) {
        uint32_t word;
        // Copied bytewise, since a relocated word need not lie on a 4-byte boundary.
        __builtin_memcpy(&word, g_image + rva, 4);
        word += delta;
        __builtin_memcpy(g_image + rva, &word, 4);
    }
    // Next also returns false on a malformed table, so the error is asked for after the loop; the
    // import and export loops do the same.
    if (Refused(relocations.error(), reason, reason_size)) return {};

    auto imports = image.imports();
    for (pe::Import import; imports.Next(&import); ++loaded.imports) {
        if (!Same(import.module, kEngineModule, true)) {
            Refuse(reason, reason_size, "an import from a module other than win32k.sys",
                   &import.module);
            return {};
        }
        if (import.by_ordinal) {
            Refuse(reason, reason_size, "an import by ordinal from win32k.sys");
            return {};
        }
        const uint32_t service = EngineService(import.name);
        if (service == 0) {
            Refuse(reason, reason_size, "an import the kernel does not provide", &import.name);
            return {};
        }
        // The slot takes an absolute address, so it is filled after relocation, which could
        // otherwise shift it.
        __builtin_memcpy(g_image + import.iat_rva, &service, 4);
    }
    if (Refused(imports.error(), reason, reason_size)) return {};

    auto exports = image.exports();
    uint32_t entry_rva = 0;
    for (pe::Export e; exports.Next(&e);) {
        if (!Same(e.name, kExportName, false)) {
            Refuse(reason, reason_size, "an export other than RUZIRU2", &e.name);
            return {};
        }
        // Zero in entry_rva means no export seen yet, so a nonzero value here marks a second one.
        if (e.forwarded || entry_rva != 0) {
            Refuse(reason, reason_size, "RUZIRU2 forwarded or exported twice");
            return {};
        }
        entry_rva = e.rva;
    }
    if (Refused(exports.error(), reason, reason_size)) return {};
    // Catches an empty export table and also an export whose address is 0.
    if (entry_rva == 0) {
        Refuse(reason, reason_size, "no export RUZIRU2");
        return {};
    }
    loaded.entry =
        reinterpret_cast<RuziruEntryPoint>(reinterpret_cast<uintptr_t>(g_image + entry_rva));
    return loaded;
}

}  // namespace ruziru_qemu
