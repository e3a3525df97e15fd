#include "hw_support.h"

#include <cstdio>

namespace testing_support {

void PrintTo(const WindowOp& op, std::ostream* os) {
    *os << (op.write ? "write " : "read ") << std::hex << op.address << " = " << op.value;
}

std::vector<WindowOp> WindowOps(const std::vector<board::PortAccess>& accesses) {
    std::vector<WindowOp> ops;
    uint32_t address = 0;
    uint32_t low = 0;
    for (const auto& a : accesses) {
        if (a.port == 0x3D0 && a.bits == 32 && a.write) address = a.value;
        if (a.port == 0x3D0 && a.bits == 32 && !a.write) ops.push_back({false, address, a.value});
        if (a.port == 0x3D0 && a.bits == 16 && a.write) low = a.value;
        if (a.port == 0x3D2 && a.bits == 16 && a.write)
            ops.push_back({true, address, (a.value << 16) | low});
    }
    return ops;
}

std::vector<std::string> Shape(const std::vector<board::PortAccess>& accesses) {
    std::vector<std::string> shape;
    char line[32];
    for (const auto& a : accesses) {
        if (a.write)
            std::snprintf(line, sizeof line, "out%u %x %x", unsigned{a.bits}, unsigned{a.port},
                          a.value);
        else
            std::snprintf(line, sizeof line, "in%u %x", unsigned{a.bits}, unsigned{a.port});
        shape.push_back(line);
    }
    return shape;
}

size_t CountAccesses(const std::vector<board::PortAccess>& accesses, bool write, uint16_t port) {
    size_t n = 0;
    for (const auto& a : accesses)
        n += a.write == write && a.port == port;
    return n;
}
}  // namespace testing_support
