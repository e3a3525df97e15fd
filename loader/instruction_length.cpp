#include "loader/instruction_length.h"

#include <array>

namespace loader {

namespace {

// What follows an opcode byte: a ModRM byte (with its SIB and displacement), and an immediate.
enum Operands : uint8_t {
    kNone = 0,
    kModRm = 1,
    kImm8 = 2,        // a byte
    kImmZ = 4,        // four bytes, two with the operand-size prefix
    kImm16 = 8,       // two bytes
    kAddress = 16,    // a memory offset: four bytes, two with the address-size prefix
    kFar = 32,        // a far pointer: an offset of kImmZ's size and a selector
    kTestGroup = 64,  // F6/F7: the immediate only for TEST (ModRM reg 0 or 1)
    kRelative = 128,  // the immediate is a branch displacement
    kUnknown = 0xFF,
};

constexpr uint8_t kPrefixes[] = {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65, 0x66, 0x67, 0xF0, 0xF2, 0xF3};
constexpr uint8_t kOperandSize = 0x66;
constexpr uint8_t kAddressSize = 0x67;
constexpr uint8_t kTwoByteEscape = 0x0F;
constexpr unsigned kMaxLength = 15;

constexpr std::array<uint8_t, 256> OneByteMap() {
    std::array<uint8_t, 256> map{};
    // 00-3F: each group of eight is r/m,reg forms (0-3), AL/EAX with an immediate (4, 5), and
    // single bytes (segment pushes and pops, prefixes, decimal adjusts).
    for (unsigned op = 0; op < 0x40; ++op) {
        const unsigned form = op & 7;
        map[op] = form < 4 ? kModRm : form == 4 ? kImm8 : form == 5 ? kImmZ : kNone;
    }
    map[0x62] = map[0x63] = kModRm;  // bound, arpl
    map[0x68] = kImmZ;
    map[0x69] = kModRm | kImmZ;
    map[0x6A] = kImm8;
    map[0x6B] = kModRm | kImm8;
    for (unsigned op = 0x70; op <= 0x7F; ++op)
        map[op] = kImm8 | kRelative;
    map[0x80] = map[0x82] = map[0x83] = kModRm | kImm8;
    map[0x81] = kModRm | kImmZ;
    for (unsigned op = 0x84; op <= 0x8F; ++op)
        map[op] = kModRm;
    map[0x9A] = kFar;
    for (unsigned op = 0xA0; op <= 0xA3; ++op)
        map[op] = kAddress;
    map[0xA8] = kImm8;
    map[0xA9] = kImmZ;
    for (unsigned op = 0xB0; op <= 0xB7; ++op)
        map[op] = kImm8;
    for (unsigned op = 0xB8; op <= 0xBF; ++op)
        map[op] = kImmZ;
    map[0xC0] = map[0xC1] = map[0xC6] = kModRm | kImm8;
    map[0xC2] = map[0xCA] = kImm16;
    map[0xC4] = map[0xC5] = kModRm;
    map[0xC7] = kModRm | kImmZ;
    map[0xC8] = kImm16 | kImm8;
    map[0xCD] = kImm8;
    for (unsigned op = 0xD0; op <= 0xD3; ++op)
        map[op] = kModRm;
    map[0xD4] = map[0xD5] = kImm8;
    for (unsigned op = 0xD8; op <= 0xDF; ++op)
        map[op] = kModRm;  // the x87 unit
    for (unsigned op = 0xE0; op <= 0xE3; ++op)
        map[op] = kImm8 | kRelative;  // loop, jecxz
    for (unsigned op = 0xE4; op <= 0xE7; ++op)
        map[op] = kImm8;
    map[0xE8] = map[0xE9] = kImmZ | kRelative;
    map[0xEA] = kFar;
    map[0xEB] = kImm8 | kRelative;
    map[0xF6] = kModRm | kTestGroup | kImm8;
    map[0xF7] = kModRm | kTestGroup | kImmZ;
    map[0xFE] = map[0xFF] = kModRm;
    return map;
}

// After 0F. Everything with a ModRM byte unless listed; 0F 38 and 0F 3A (three-byte maps) are
// taken as ModRM forms of the byte after them.
constexpr std::array<uint8_t, 256> TwoByteMap() {
    std::array<uint8_t, 256> map{};
    for (auto& entry : map)
        entry = kModRm;
    for (unsigned op : {0x04u, 0x0Au, 0x0Cu, 0x24u, 0x25u, 0x26u, 0x27u, 0x36u, 0x39u, 0x3Bu, 0x3Cu,
                        0x3Du, 0x3Eu, 0x3Fu, 0x7Au, 0x7Bu, 0xA6u, 0xA7u, 0xFFu})
        map[op] = kUnknown;
    for (unsigned op : {0x05u, 0x06u, 0x07u, 0x08u, 0x09u, 0x0Bu, 0x0Eu, 0x30u, 0x31u, 0x32u, 0x33u,
                        0x34u, 0x35u, 0x37u, 0x77u, 0xA0u, 0xA1u, 0xA2u, 0xA8u, 0xA9u, 0xAAu})
        map[op] = kNone;
    for (unsigned op = 0xC8; op <= 0xCF; ++op)
        map[op] = kNone;  // bswap
    for (unsigned op = 0x80; op <= 0x8F; ++op)
        map[op] = kImmZ | kRelative;
    for (unsigned op : {0x0Fu, 0x3Au, 0x70u, 0x71u, 0x72u, 0x73u, 0xA4u, 0xACu, 0xBAu, 0xC2u, 0xC4u,
                        0xC5u, 0xC6u})
        map[op] = kModRm | kImm8;
    return map;
}

constexpr std::array<uint8_t, 256> kOneByte = OneByteMap();
constexpr std::array<uint8_t, 256> kTwoByte = TwoByteMap();

bool IsPrefix(uint8_t byte) {
    for (uint8_t p : kPrefixes)
        if (p == byte) return true;
    return false;
}

// Where a ModRM operand's 32-bit displacement begins, from its ModRM byte (0 for none).
unsigned Displacement32At(const uint8_t* at, size_t room, bool address16) {
    if (address16 || room < 1) return 0;
    const unsigned mod = at[0] >> 6, rm = at[0] & 7;
    const unsigned sib = rm == 4 ? 1 : 0;
    if (mod == 2) return 1 + sib;
    if (mod != 0) return 0;
    if (rm == 5) return 1;
    return sib != 0 && room >= 2 && (at[1] & 7) == 5 ? 2 : 0;
}

// The bytes of a ModRM operand from its ModRM byte on: the byte, a SIB, a displacement.
unsigned ModRmLength(const uint8_t* at, size_t room, bool address16) {
    if (room < 1) return 0;
    const unsigned mod = at[0] >> 6, rm = at[0] & 7;
    if (mod == 3) return 1;
    if (address16) {
        if (mod == 0) return rm == 6 ? 3 : 1;
        return mod == 1 ? 2 : 3;
    }
    unsigned length = 1;
    unsigned base = rm;
    if (rm == 4) {
        if (room < 2) return 0;
        base = at[1] & 7;
        length = 2;
    }
    if (mod == 0) return base == 5 ? length + 4 : length;
    return length + (mod == 1 ? 1 : 4);
}

int32_t Signed(const uint8_t* at, unsigned size) {
    if (size == 1) return static_cast<int8_t>(at[0]);
    if (size == 2) return static_cast<int16_t>(at[0] | at[1] << 8);
    return static_cast<int32_t>(static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                                static_cast<uint32_t>(at[2]) << 16 |
                                static_cast<uint32_t>(at[3]) << 24);
}

}  // namespace

DecodedLength DecodeLength(const uint8_t* code, size_t room) {
    if (room > kMaxLength) room = kMaxLength;
    unsigned at = 0;
    bool operand16 = false, address16 = false;
    while (at < room && IsPrefix(code[at])) {
        operand16 |= code[at] == kOperandSize;
        address16 |= code[at] == kAddressSize;
        ++at;
    }
    if (at >= room) return {};
    DecodedLength d;
    uint8_t operands = kOneByte[code[at]];
    d.opcode = code[at];
    if (code[at] == kTwoByteEscape) {
        if (++at >= room) return {};
        operands = kTwoByte[code[at]];
        d.two_byte = true;
        d.opcode = code[at];
        if (code[at] == 0x38 || code[at] == 0x3A) ++at;  // the opcode's third byte
    }
    if (operands == kUnknown) return {};
    ++at;
    if ((operands & kModRm) != 0) {
        if (at >= room) return {};
        d.modrm_reg = static_cast<uint8_t>((code[at] >> 3) & 7);
        const bool test_immediate = ((code[at] >> 3) & 7) < 2;
        if ((operands & kTestGroup) != 0 && !test_immediate) operands &= kModRm;
        const unsigned length = ModRmLength(code + at, room - at, address16);
        if (length == 0) return {};
        if (const unsigned displacement = Displacement32At(code + at, room - at, address16))
            d.displacement32_at = static_cast<uint8_t>(at + displacement);
        at += length;
    }
    const unsigned wide = operand16 ? 2 : 4;
    unsigned immediate = 0;
    if ((operands & kImm16) != 0) immediate += 2;
    if ((operands & kImm8) != 0) immediate += 1;
    if ((operands & kImmZ) != 0) immediate += wide;
    if ((operands & kAddress) != 0) immediate += address16 ? 2 : 4;
    if ((operands & kFar) != 0) immediate += wide + 2;
    if (at + immediate > room) return {};
    d.length = at + immediate;
    if ((operands & kRelative) != 0) {
        d.branches = true;
        d.displacement = Signed(code + at, immediate);
    }
    return d;
}

}  // namespace loader
