#include "verdicts.h"

namespace ruziru_qemu {

namespace {

// clang-format off
constexpr Verdict kVerdicts[] = {
    {"CRTC extension registers (0x19 and up)", VerdictKind::BoardOwnHardware,
     "A VGA's CRTC ends at register 0x18. Past it lie the board controller's own registers: "
     "timing extension bits (0x1A, 0x25, 0x2D), the register window control (0x38) and the "
     "two-wire bus to the TV encoder (0x3E, 0x3F). QEMU reads back what was written at those "
     "indexes and 0 where nothing was, so its bus lines read low where the board's released "
     "lines read high."},
    {"register window data port", VerdictKind::BoardOwnHardware,
     "Ports 0x3D0 and 0x3D2 carry the board's 32-bit register window (memory type and timing, "
     "bus tuning, the clock synthesisers). A VGA decodes nothing there, and on QEMU's bus a "
     "read of them gives all ones."},
    {"timer delay: count parity", VerdictKind::QemuSimpler,
     "In mode 3 with the odd reload 0xFFFF, QEMU's counter reads 0xFFFF, 0xFFFD, 0xFFFB: it "
     "steps by two through odd values. The 8254 data sheet has an odd count loaded less one, an "
     "even number, and counted down by two through even values, as the board does. The library takes only differences of readings, so its delays last the "
     "same either way."},
};
// clang-format on

}  // namespace

std::span<const Verdict> Verdicts() {
    return kVerdicts;
}

const Verdict* FindVerdict(const std::string& key) {
    for (const Verdict& verdict : kVerdicts)
        if (key == verdict.key) return &verdict;
    return nullptr;
}

const char* VerdictName(VerdictKind kind) {
    switch (kind) {
        case VerdictKind::BoardWrong:
            return "our board is wrong";
        case VerdictKind::QemuSimpler:
            return "QEMU's model is simpler than the hardware";
        default:
            return "the board's own hardware";
    }
}

}  // namespace ruziru_qemu
