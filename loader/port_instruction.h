// The in/out instructions a hosted DLL may run, decoded from its code bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace loader {

struct PortInstruction {
    bool input = false;
    unsigned bits = 8;
    bool port_in_dx = false;
    uint8_t immediate_port = 0;
    unsigned length = 0;
};

// The in/out form at `code` (room bytes readable), or false when the bytes are none.
bool DecodePortInstruction(const uint8_t* code, size_t room, PortInstruction& p);

// The low `bits` of a register.
constexpr uint32_t PortMask(unsigned bits) {
    return bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
}

}  // namespace loader
