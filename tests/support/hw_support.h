// Helpers for tests of the register access layer and the board's chips: the register window
// operations a trace holds, and an access shape without the values of timer reads.
#pragma once

#include <cstdint>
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

void PrintTo(const WindowOp& op, std::ostream* os);

// The window reads and writes in a trace, in order: an address set by a 32-bit write to 0x3D0,
// then a 32-bit read of 0x3D0, or two 16-bit writes to 0x3D0 and 0x3D2.
std::vector<WindowOp> WindowOps(const std::vector<board::PortAccess>& accesses);

// "out8 43 b6" for a write, "in8 42" for a read (values of reads left out).
std::vector<std::string> Shape(const std::vector<board::PortAccess>& accesses);

size_t CountAccesses(const std::vector<board::PortAccess>& accesses, bool write, uint16_t port);

}  // namespace testing_support
