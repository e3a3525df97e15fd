#include "loader/port_function.h"

namespace loader {

namespace {

constexpr uint8_t kOperandSizePrefix = 0x66;
constexpr uint8_t kMoveByte = 0x8A;  // mov r8, r/m8
constexpr uint8_t kMove = 0x8B;      // mov r32, r/m32 (r16 with the prefix)
constexpr uint8_t kTwoByteEscape = 0x0F;
constexpr uint8_t kMoveZeroExtendByte = 0xB6;  // movzx r32, r/m8
constexpr uint8_t kMoveZeroExtendWord = 0xB7;  // movzx r32, r/m16
constexpr unsigned kMaxLoads = 2;

// ModRM [SIB + disp8] with EAX or EDX as the register; SIB: base ESP, no index.
constexpr uint8_t kModRmEaxFromStack = 0x44;
constexpr uint8_t kModRmEdxFromStack = 0x54;
constexpr uint8_t kSibEsp = 0x24;

// The length of a load of EAX or EDX (or their low byte or word) from [esp + disp8] at
// `code`, or 0.
unsigned ArgumentLoadAt(const uint8_t* code, size_t room) {
    unsigned at = 0;
    if (room > 0 && code[0] == kOperandSizePrefix) at = 1;
    if (at >= room) return 0;
    if (code[at] == kTwoByteEscape) {
        if (at != 0 || room < 2) return 0;
        if (code[1] != kMoveZeroExtendByte && code[1] != kMoveZeroExtendWord) return 0;
        at = 2;
    } else if (code[at] == kMove || (code[at] == kMoveByte && at == 0)) {
        at += 1;
    } else {
        return 0;
    }
    if (at + 3 > room) return 0;
    const uint8_t modrm = code[at];
    if ((modrm != kModRmEaxFromStack && modrm != kModRmEdxFromStack) || code[at + 1] != kSibEsp)
        return 0;
    return at + 3;
}

}  // namespace

bool PatchablePortFunction(const uint8_t* entry, size_t room, PortFunction& function) {
    unsigned at = 0;
    for (unsigned loads = 0; loads < kMaxLoads; ++loads) {
        const unsigned length = ArgumentLoadAt(entry + at, room - at);
        if (length == 0) break;
        at += length;
    }
    if (at == 0) return false;
    if (!PortSiteAt(entry + at, room - at, function.site)) return false;
    function.loads_length = at;
    return true;
}

}  // namespace loader
