// The kernel of the exact DLL: takes build/nt/ruziru.dll as its one multiboot module, prints
// the module's size, CRC-32 and SHA-256 (for the host to hold against the file's own), loads it,
// and runs the call script through the DLL's RUZIRU2. The port instructions sit inside the DLL, so
// no log of the kernel's can see them; the emulator's own trace, cut at the step markers,
// stands in for the access log.
#include "boot.h"
#include "call_script.h"
#include "engine_thunks.h"
#include "image_loader.h"
#include "kernel_run.h"
#include "machine.h"
#include "miniport_standin.h"
#include "sha256.h"

namespace {

void CallBegins(void*, uint32_t step) {
    ruziru_qemu::MarkStep(step);
}

// CRC-32 as zip and gzip compute it (reflected polynomial 0xEDB88320), bit by bit: the module
// is read once.
uint32_t Crc32(const uint8_t* bytes, uint32_t size) {
    uint32_t crc = 0xFFFFFFFF;
    for (uint32_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// A string of the loader's for a JSON value: quotes, backslashes and control bytes become '?'.
void PutName(ruziru_qemu::LineWriter& line, uint32_t address) {
    const char* name = reinterpret_cast<const char*>(static_cast<uintptr_t>(address));
    char safe[2] = {};
    for (uint32_t i = 0; name != nullptr && name[i] != 0 && i < 200; ++i) {
        const char c = name[i];
        safe[0] = c >= 0x20 && c < 0x7F && c != '"' && c != '\\' ? c : '?';
        line.text(safe);
    }
}

[[noreturn]] void Refuse(const ruziru_qemu::ScriptOutput& output, const char* reason) {
    ruziru_qemu::LineWriter line(output);
    line.text("{\"refused\":\"").text(reason).text("\"}");
    line.end_line();
    ruziru_qemu::ExitMachine(ruziru_qemu::kExitRefused);
}

// The digest as 64 hexadecimal digits, lower case.
void PutDigest(ruziru_qemu::LineWriter& line, const ruziru_qemu::Sha256Digest& digest) {
    constexpr char kDigits[] = "0123456789abcdef";
    for (uint8_t byte : digest.bytes) {
        const char pair[3] = {kDigits[byte >> 4], kDigits[byte & 0xF], 0};
        line.text(pair);
    }
}

char g_reason[1024];

}  // namespace

extern "C" [[noreturn]] void kernel_main(uint32_t magic, uint32_t info) {
    using ruziru_qemu::MultibootInfo;
    using ruziru_qemu::MultibootModule;
    const MultibootInfo& boot =
        ruziru_qemu::Boot(magic, info, "{\"kernel\":\"ruziru-qemu-dll\"}\n");
    const ruziru_qemu::ScriptOutput output = ruziru_qemu::SerialOutput(CallBegins);
    if ((boot.flags & MultibootInfo::kHasModules) == 0 || boot.module_count != 1)
        Refuse(output, "the kernel takes one module: the DLL");
    const auto& module =
        *reinterpret_cast<const MultibootModule*>(static_cast<uintptr_t>(boot.modules));
    if (module.end < module.start) Refuse(output, "the module ends before it starts");
    const auto* file = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(module.start));
    const uint32_t size = module.end - module.start;
    {
        ruziru_qemu::LineWriter line(output);
        line.text("{\"module\":\"");
        PutName(line, module.name);
        line.text("\",\"bytes\":").number(size).text(",\"crc32\":\"0x").hex(Crc32(file, size));
        line.text("\",\"sha256\":\"");
        PutDigest(line, ruziru_qemu::Sha256(file, size));
        line.text("\"}");
        line.end_line();
    }

    uint32_t services[pe::kEngineServiceCount];
    ruziru_qemu::EngineServices(services);
    const ruziru_qemu::LoadedImage image =
        ruziru_qemu::LoadImage(file, size, services, g_reason, sizeof(g_reason));
    if (image.entry == nullptr) Refuse(output, g_reason);
    {
        ruziru_qemu::LineWriter line(output);
        line.text("{\"loaded\":\"0x").hex(image.base).text("\",\"preferred\":\"0x");
        line.hex(image.preferred_base).text("\",\"relocations\":").number(image.relocations);
        line.text(",\"imports\":").number(image.imports).text("}");
        line.end_line();
    }

    ruziru_qemu::StartMiniport();
    const uint32_t steps =
        ruziru_qemu::RunCallScript(output, ruziru_qemu::kMiniportHandle, image.entry);
    ruziru_qemu::EndRun(output, steps);
}
