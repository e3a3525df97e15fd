#include "loader/port_instruction.h"

namespace loader {

namespace {
constexpr uint8_t kOperandSizePrefix = 0x66;
constexpr uint8_t kInImmediate = 0xE4;   // E4 in al,imm8; E5 in eax,imm8
constexpr uint8_t kOutImmediate = 0xE6;  // E6 out imm8,al; E7 out imm8,eax
constexpr uint8_t kInDx = 0xEC;          // EC in al,dx; ED in eax,dx
constexpr uint8_t kOutDx = 0xEE;         // EE out dx,al; EF out dx,eax
}  // namespace

// The operand-size prefix turns the wide forms from 32 into 16 bits; the byte forms stay 8.
bool DecodePortInstruction(const uint8_t* code, size_t room, PortInstruction& p) {
    unsigned at = 0;
    bool operand16 = false;
    if (room > 0 && code[0] == kOperandSizePrefix) {
        operand16 = true;
        at = 1;
    }
    if (at >= room) return false;
    const uint8_t opcode = code[at];
    const uint8_t form = opcode & 0xFE;
    if (form != kInImmediate && form != kOutImmediate && form != kInDx && form != kOutDx)
        return false;
    p.input = form == kInImmediate || form == kInDx;
    p.port_in_dx = form == kInDx || form == kOutDx;
    p.bits = (opcode & 1) == 0 ? 8 : operand16 ? 16 : 32;
    p.length = at + 1;
    if (!p.port_in_dx) {
        if (p.length >= room) return false;
        p.immediate_port = code[p.length];
        p.length += 1;
    }
    return true;
}

}  // namespace loader
