// The verdict on every read that differs between the virtual board and QEMU. A difference
// without a verdict here fails the comparison; so does one judged "our board is wrong", since
// such a fault is mended in the board, not recorded.
#pragma once

#include <span>
#include <string>

namespace ruziru_qemu {

enum class VerdictKind {
    BoardWrong,        // our board is wrong
    QemuSimpler,       // QEMU's model is simpler than the hardware
    BoardOwnHardware,  // the difference is the board's own hardware
};

struct Verdict {
    const char* key;  // the ReadComparison key it judges
    VerdictKind kind;
    const char* reason;
};

std::span<const Verdict> Verdicts();
const Verdict* FindVerdict(const std::string& key);
const char* VerdictName(VerdictKind kind);

}  // namespace ruziru_qemu
