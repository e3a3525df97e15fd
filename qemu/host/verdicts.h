// The verdict on every access that differs between the virtual board and an emulator (QEMU or
// Bochs). A difference without a verdict for that machine fails the comparison; so does one
// judged "our board is wrong", since such a fault is mended in the board, not recorded.
#pragma once

#include <span>
#include <string>

namespace ruziru_qemu {

enum class Machine { Qemu, Bochs };
const char* MachineName(Machine machine);

enum class VerdictKind {
    BoardWrong,        // our board is wrong
    EmulatorSimpler,   // the emulator's model is simpler than the hardware
    BoardOwnHardware,  // the difference is the board's own hardware
};

struct Verdict {
    const char* key;  // the ReadComparison key it judges
    bool qemu;        // on which machines the difference is judged so
    bool bochs;
    VerdictKind kind;
    const char* reason;
};

std::span<const Verdict> Verdicts();
const Verdict* FindVerdict(const std::string& key, Machine machine);
const char* VerdictName(VerdictKind kind);

}  // namespace ruziru_qemu
