// How long an i386 instruction is, and where it branches to when it is a direct jump or call:
// enough to walk a DLL's code from instruction to instruction, as a disassembler's linear sweep
// does, telling of each instruction only its opcode.
#pragma once

#include <cstddef>
#include <cstdint>

namespace loader {

struct DecodedLength {
    unsigned length = 0;       // 0: not an instruction this decoder knows, or cut by the code's end
    bool branches = false;     // a jump, conditional jump, loop or call with a relative target
    int32_t displacement = 0;  // of the target, from the instruction's end
    // The opcode after the prefixes (the byte after 0F in the two-byte map, 38 or 3A for the
    // three-byte ones), and its ModRM byte's reg field (0 without one).
    bool two_byte = false;
    uint8_t opcode = 0;
    uint8_t modrm_reg = 0;
    // Where in the instruction a memory operand's 32-bit displacement begins (0 without one).
    uint8_t displacement32_at = 0;
};

// The instruction at `code`, `room` bytes readable from there, in 32-bit code.
DecodedLength DecodeLength(const uint8_t* code, size_t room);

}  // namespace loader
