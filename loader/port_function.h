// A whole port function of a hosted DLL: loads of its arguments from the caller's stack into
// EAX and EDX, one port instruction and the return, as a compiler makes `PortRead8(port)` and
// the like. Its entry can jump to a thunk that runs the same loads and reaches the bus as a
// function call does, keeping what the i386 calling convention asks a function to keep (EBX,
// ESI, EDI, EBP, the stack and a clear direction flag) rather than every register an in/out
// keeps: its callers find the result in EAX and nothing in ECX, EDX or the flags.
#pragma once

#include <cstddef>
#include <cstdint>

#include "loader/port_patch.h"

namespace loader {

// At most two loads of a register's worth each, an operand-size prefix and five bytes.
constexpr unsigned kMaxArgumentLoadsLength = 10;

struct PortFunction {
    unsigned loads_length = 0;  // bytes from the entry to the port instruction
    PortSite site;              // the port instruction and the return after it
};

// Whether the code at `entry` (room bytes of executable code from there) is such a function:
// one or two argument loads (mov, or movzx from a byte or a word, of EAX or EDX or their low
// part, from [esp + disp8]), the port instruction, and `ret` or `ret imm16`.
bool PatchablePortFunction(const uint8_t* entry, size_t room, PortFunction& function);

}  // namespace loader
