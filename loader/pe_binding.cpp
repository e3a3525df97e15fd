#include "loader/pe_binding.h"

namespace pe {

const char* const kEngineServiceNames[kEngineServiceCount] = {"EngDeviceIoControl",
                                                              "EngMultiByteToUnicodeN"};
const char kEngineModule[] = "win32k.sys";
const char kEntryName[] = "RUZIRU2";

namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool Same(const Text& text, const char* name, bool any_case) {
    uint32_t i = 0;
    for (; i < text.length && name[i] != 0; ++i)
        if (any_case ? Lower(text.bytes[i]) != Lower(name[i]) : text.bytes[i] != name[i])
            return false;
    return i == text.length && name[i] == 0;
}

// The service an import names, or kEngineServiceCount.
uint32_t ServiceOf(const Import& import) {
    if (import.by_ordinal || !Same(import.module, kEngineModule, true)) return kEngineServiceCount;
    for (uint32_t s = 0; s < kEngineServiceCount; ++s)
        if (Same(import.name, kEngineServiceNames[s], false)) return s;
    return kEngineServiceCount;
}

Error Refuse(const char* reason) {
    Error e;
    e.reason = reason;
    return e;
}

bool InCode(const Image& image, uint32_t rva) {
    for (uint32_t i = 0; i < image.headers().section_count; ++i) {
        const Section s = image.section(i);
        if (!s.empty() && (s.characteristics & Section::kExecute) != 0 &&
            rva >= s.virtual_address && rva - s.virtual_address < s.mapped_size)
            return true;
    }
    return false;
}

void Put32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t Get32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
           static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

}  // namespace

Error CheckBindings(const Image& image, uint32_t* entry_rva) {
    Import import;
    for (Imports imports = image.imports(); imports.Next(&import);) {
        if (ServiceOf(import) != kEngineServiceCount) continue;
        Error e;
        static constexpr char kByName[] =
            "imports '{n0}' from {n1}, which the loader does not provide (only "
            "EngDeviceIoControl and EngMultiByteToUnicodeN of win32k.sys)";
        static constexpr char kByOrdinal[] =
            "imports ordinal {d0} from {n1}, which the loader does not provide (only "
            "EngDeviceIoControl and EngMultiByteToUnicodeN of win32k.sys)";
        e.reason = import.by_ordinal ? kByOrdinal : kByName;
        e.value[0] = import.ordinal;
        e.name[0] = import.name;
        e.name[1] = import.module;
        return e;
    }
    bool found = false;
    Export entry;
    Export e;
    for (Exports exports = image.exports(); exports.Next(&e);) {
        if (!Same(e.name, kEntryName, false)) continue;
        if (found) return Refuse("exports RUZIRU2 twice");
        found = true;
        entry = e;
    }
    if (!found) return Refuse("exports no RUZIRU2");
    if (entry.forwarded) return Refuse("RUZIRU2 is forwarded to another module");
    if (!InCode(image, entry.rva)) return Refuse("RUZIRU2 does not lie in code");
    *entry_rva = entry.rva;
    return {};
}

uint32_t Place(const Image& image, uint8_t* memory, uint32_t base,
               const uint32_t (&services)[kEngineServiceCount]) {
    image.CopyTo(memory);
    const uint32_t delta = base - image.headers().image_base;
    uint32_t moved = 0;
    uint32_t rva;
    for (Relocations relocations = image.relocations(); relocations.Next(&rva); ++moved)
        Put32(memory + rva, Get32(memory + rva) + delta);
    Import import;
    for (Imports imports = image.imports(); imports.Next(&import);)
        Put32(memory + import.iat_rva, services[ServiceOf(import)]);
    return moved;
}

}  // namespace pe
