/*
 * Holds a fixed table of judged differences and answers whether a given difference on a given
 * emulator has a verdict. A lookup takes the comparison key and the machine, and gives back a
 * pointer into the table or null. The table is constant, so the pointers and the span over it stay
 * valid for the whole run. The key texts are the link to the comparison: a key spelled otherwise
 * there finds nothing here.
 */
#include "verdicts.h"

namespace ruziru_qemu {

namespace {

constexpr char kExtensionRegisters[] =
    "A VGA's CRTC ends at register 0x18. Past it lie the board controller's own registers: "
    "timing extension bits (0x1A, 0x25, 0x2D), the register window control (0x38) and the "
    "two-wire bus to the TV encoder (0x3E, 0x3F). QEMU reads back what was written at those "
    "indexes and 0 where nothing was; Bochs reads 0 at every one. So their bus lines read low "
    "where the board's released lines read high.";
constexpr char kExtensionWrites[] =
    "The library writes the extension registers read-modify-write (the window control, the "
    "bus lines, the timing extension bits): what it writes follows from what it read there, "
    "the board's own registers.";
// Serves both window rows, the read and the write, since the written value follows from the value
// read.
constexpr char kWindow[] =
    "Ports 0x3D0 and 0x3D2 carry the board's 32-bit register window (memory type and timing, "
    "bus tuning, the clock synthesisers). A VGA decodes nothing there, and on both emulators' "
    "buses a read of them gives all ones; a read-modify-write of a window register writes back "
    "what it read.";
// For example, QEMU's 0xFFFF to 0xFFFB and the board's 0xFFFE to 0xFFFA both differ by 4.
constexpr char kParity[] =
    "In mode 3 with the odd reload 0xFFFF, QEMU's counter reads 0xFFFF, 0xFFFD, 0xFFFB: it "
    "steps by two through odd values. The 8254 data sheet has an odd count loaded less one, an "
    "even number, and counted down by two through even values, as the board and Bochs do. The "
    "library takes only differences of readings, so its delays last the same either way.";

// clang-format off
constexpr Verdict kVerdicts[] = {
    {"CRTC extension registers (0x19 and up)", true, true, VerdictKind::BoardOwnHardware,
     kExtensionRegisters},
    {"CRTC extension registers (0x19 and up) written", true, true,
     VerdictKind::BoardOwnHardware, kExtensionWrites},
    {"register window data port", true, true, VerdictKind::BoardOwnHardware, kWindow},
    {"register window data port written", true, true, VerdictKind::BoardOwnHardware, kWindow},
    {"timer delay: count parity", true, false, VerdictKind::EmulatorSimpler, kParity},
};
// clang-format on

}  // namespace

const char* MachineName(Machine machine) {
    return machine == Machine::Qemu ? "QEMU" : "Bochs";
}

std::span<const Verdict> Verdicts() {
    return kVerdicts;
}

// The key must match in full and the row must be flagged for this machine: "timer delay: count
// parity" finds its row for QEMU but gives null for Bochs.
const Verdict* FindVerdict(const std::string& key, Machine machine) {
    for (const Verdict& verdict : kVerdicts)
        if (key == verdict.key && (machine == Machine::Qemu ? verdict.qemu : verdict.bochs))
            return &verdict;
    return nullptr;
}

const char* VerdictName(VerdictKind kind) {
    switch (kind) {
        case VerdictKind::BoardWrong:
            return "our board is wrong";
        case VerdictKind::EmulatorSimpler:
            return "the emulator's model is simpler than the hardware";
        // BoardOwnHardware lands here, as would a kind added to the enum without a case of its
        // own.
        default:
            return "the board's own hardware";
    }
}

}  // namespace ruziru_qemu
