#include "qemu_trace.h"

#include <fmt/format.h>

#include <sstream>

namespace ruziru_qemu {

namespace {

constexpr uint16_t kStepMarkerPort = 0x80;

// The kernel's own devices, never the library's: COM1, the step marker, QEMU's exit device and
// Bochs's shutdown port.
bool KernelOwnPort(uint16_t port) {
    return (port >= 0x3F8 && port <= 0x3FF) || port == kStepMarkerPort ||
           (port >= 0xF4 && port <= 0xF7) || port == 0x8900;
}

struct Operation {
    bool write;
    uint64_t address;
    uint64_t value;
    unsigned size;
};

// "memory_region_ops_read cpu 0 mr 0x... addr 0x3d4 value 0x11 size 1 name 'vga'"; the lines
// may start with a process id and a time stamp.
bool ParseOperation(const std::string& line, Operation& op) {
    const size_t at = line.find("memory_region_ops_");
    if (at == std::string::npos) return false;
    std::istringstream words(line.substr(at));
    std::string kind, word;
    if (!(words >> kind)) return false;
    if (kind == "memory_region_ops_write") {
        op.write = true;
    } else if (kind == "memory_region_ops_read") {
        op.write = false;
    } else {
        return false;  // the other memory_region_ops_* events are not port accesses
    }
    bool address = false, value = false, size = false;
    while (words >> word) {
        std::string number;
        if (word == "addr" || word == "value" || word == "size") {
            if (!(words >> number)) break;
            const uint64_t n = std::stoull(number, nullptr, 0);
            if (word == "addr") op.address = n, address = true;
            if (word == "value") op.value = n, value = true;
            if (word == "size") op.size = static_cast<unsigned>(n), size = true;
        }
    }
    if (!(address && value && size)) throw QemuTraceError("not an operation: " + line);
    return true;
}

}  // namespace

std::vector<StepAccess> ReadQemuTrace(const std::string& text) {
    std::vector<StepAccess> accesses;
    std::istringstream in(text);
    int64_t step = -1;
    for (std::string line; std::getline(in, line);) {
        Operation op{};
        if (!ParseOperation(line, op)) continue;
        // Memory operations (the VGA's window at 0xA0000, the firmware's devices) lie above the
        // port space or are not ports the comparison reads.
        if (op.address > 0xFFFF) continue;
        const auto port = static_cast<uint16_t>(op.address);
        if (op.write && port == kStepMarkerPort && op.size == 1) {
            ++step;
            if ((op.value & 0xFF) != static_cast<uint64_t>(step & 0xFF))
                throw QemuTraceError(
                    fmt::format("step marker {:#x} where step {} was due", op.value, step));
            continue;
        }
        if (step < 0 || KernelOwnPort(port)) continue;
        if (op.size != 1 && op.size != 2 && op.size != 4)
            throw QemuTraceError("an access of " + std::to_string(op.size) + " bytes: " + line);
        const uint64_t mask = op.size == 4 ? 0xFFFFFFFFu : (1u << (8 * op.size)) - 1;
        accesses.push_back({static_cast<uint32_t>(step), op.write,
                            static_cast<uint8_t>(8 * op.size), port,
                            static_cast<uint32_t>(op.value & mask)});
    }
    return accesses;
}

}  // namespace ruziru_qemu
