// How long an i386 instruction is, and where it branches to when it is a direct jump or call:
// enough to walk a DLL's code from instruction to instruction, as a disassembler's linear sweep
// does, without telling what each instruction does.
#pragma once

#include <cstddef>
#include <cstdint>

namespace loader {

struct DecodedLength {
    unsigned length = 0;       // 0: not an instruction this decoder knows, or cut by the code's end
    bool branches = false;     // a jump, conditional jump, loop or call with a relative target
    int32_t displacement = 0;  // of the target, from the instruction's end
};

// The instruction at `code`, `room` bytes readable from there, in 32-bit code.
DecodedLength DecodeLength(const uint8_t* code, size_t room);

}  // namespace loader
