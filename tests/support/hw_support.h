// Helpers for tests of the register access layer and the board's chips: the register window
// operations a trace holds, and an access shape without the values of timer reads.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "board/trace.h"

namespace testing_support {

struct WindowOp {
    bool write;
    uint32_t address;
    uint32_t value;

    bool operator==(const WindowOp&) const = default;
};

inline void PrintTo(const WindowOp& op, std::ostream* os) {
    *os << (op.write ? "write " : "read ") << std::hex << op.address << " = " << op.value;
}

// The window reads and writes in a trace, in order: an address set by a 32-bit write to 0x3D0,
// then a 32-bit read of 0x3D0, or two 16-bit writes to 0x3D0 and 0x3D2.
inline std::vector<WindowOp> WindowOps(const std::vector<board::PortAccess>& accesses) {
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

// "out8 43 b6" for a write, "in8 42" for a read (values of reads left out).
inline std::vector<std::string> Shape(const std::vector<board::PortAccess>& accesses) {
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

inline size_t CountAccesses(const std::vector<board::PortAccess>& accesses, bool write,
                            uint16_t port) {
    size_t n = 0;
    for (const auto& a : accesses)
        n += a.write == write && a.port == port;
    return n;
}

}  // namespace testing_support
