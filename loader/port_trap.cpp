#include "loader/port_trap.h"

#include <stdexcept>

#include "board/board.h"

#if defined(__i386__) && defined(__linux__)

#include <signal.h>
#include <ucontext.h>

#include <cstdio>
#include <cstring>

namespace loader {

namespace {

constexpr uint8_t kOperandSizePrefix = 0x66;
constexpr uint8_t kInImmediate = 0xE4;   // E4 in al,imm8; E5 in eax,imm8
constexpr uint8_t kOutImmediate = 0xE6;  // E6 out imm8,al; E7 out imm8,eax
constexpr uint8_t kInDx = 0xEC;          // EC in al,dx; ED in eax,dx
constexpr uint8_t kOutDx = 0xEE;         // EE out dx,al; EF out dx,eax
constexpr int kTrappedSignals[] = {SIGSEGV, SIGILL, SIGFPE, SIGBUS, SIGTRAP};
constexpr size_t kSignalCount = sizeof kTrappedSignals / sizeof kTrappedSignals[0];

// One trap at a time: the process hosts one image, and calls into it never overlap.
uintptr_t g_begin = 0;
uintptr_t g_end = 0;
sigjmp_buf* g_jump = nullptr;
char g_reason[512];
struct sigaction g_previous[kSignalCount];

struct PortInstruction {
    bool input = false;
    unsigned bits = 8;
    bool port_in_dx = false;
    uint8_t immediate_port = 0;
    unsigned length = 0;
};

// The in/out forms at `code` (room bytes readable): the operand-size prefix turns the wide
// forms from 32 into 16 bits; the byte forms stay 8 bits.
bool DecodePortInstruction(const uint8_t* code, uintptr_t room, PortInstruction& p) {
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

uint32_t Mask(unsigned bits) {
    return bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
}

void Perform(const PortInstruction& p, mcontext_t& machine) {
    greg_t& eax = machine.gregs[REG_EAX];
    const uint16_t port =
        p.port_in_dx ? static_cast<uint16_t>(machine.gregs[REG_EDX] & 0xFFFF) : p.immediate_port;
    const uint32_t mask = Mask(p.bits);
    board::Board* board = board::Board::attached();
    if (p.input) {
        // An empty slot reads as an open bus, as the board's own platform functions answer.
        const uint32_t value = board != nullptr ? board->in(port, p.bits) & mask : mask;
        eax = static_cast<greg_t>((static_cast<uint32_t>(eax) & ~mask) | value);
    } else if (board != nullptr) {
        board->out(port, p.bits, static_cast<uint32_t>(eax) & mask);
    }
}

const char* Describe(int signal) {
    switch (signal) {
        case SIGSEGV:
            return "SIGSEGV, a memory or privileged access that is not a port access";
        case SIGILL:
            return "SIGILL, an invalid instruction";
        case SIGFPE:
            return "SIGFPE, an arithmetic fault";
        case SIGBUS:
            return "SIGBUS, a bus error";
        default:
            return "SIGTRAP, a breakpoint";
    }
}

[[noreturn]] void Leave() {
    siglongjmp(*g_jump, 1);
}

// Runs on the faulting thread's stack, and so does the board access it makes. That is sound
// because the fault is synchronous: it comes from an instruction of the image, which holds no
// lock of the C library and never runs inside the board's own code.
__attribute__((force_align_arg_pointer)) void OnFault(int signal, siginfo_t*, void* raw) {
    auto* context = static_cast<ucontext_t*>(raw);
    greg_t& eip = context->uc_mcontext.gregs[REG_EIP];
    const uintptr_t at = static_cast<uint32_t>(eip);
    const bool in_image = at >= g_begin && at < g_end;
    if (g_jump == nullptr) {
        // Not ours: the default action, once the faulting instruction runs again.
        for (size_t i = 0; i < kSignalCount; ++i)
            if (kTrappedSignals[i] == signal) sigaction(signal, &g_previous[i], nullptr);
        if (signal == SIGTRAP) raise(signal);
        return;
    }
    PortInstruction p;
    if (signal == SIGSEGV && in_image &&
        DecodePortInstruction(reinterpret_cast<const uint8_t*>(at), g_end - at, p)) {
        try {
            Perform(p, context->uc_mcontext);
        } catch (const std::exception& e) {
            std::snprintf(g_reason, sizeof g_reason, "%s", e.what());
            Leave();
        }
        eip = static_cast<greg_t>(at + p.length);
        return;
    }
    if (in_image)
        std::snprintf(g_reason, sizeof g_reason,
                      "the library faulted at offset %#x of its image (%s)",
                      static_cast<unsigned>(at - g_begin), Describe(signal));
    else
        std::snprintf(g_reason, sizeof g_reason,
                      "a fault at %#x, outside the library's image, during a call of it (%s)",
                      static_cast<unsigned>(at), Describe(signal));
    Leave();
}

}  // namespace

PortTrap::PortTrap(uintptr_t begin, uintptr_t end) {
    if (g_end != 0) throw std::logic_error("one hosted image at a time");
    g_begin = begin;
    g_end = end;
    struct sigaction action {};
    action.sa_sigaction = OnFault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kSignalCount; ++i)
        sigaction(kTrappedSignals[i], &action, &g_previous[i]);
}

PortTrap::~PortTrap() {
    for (size_t i = 0; i < kSignalCount; ++i)
        sigaction(kTrappedSignals[i], &g_previous[i], nullptr);
    g_begin = g_end = 0;
}

sigjmp_buf* PortTrap::Arm(sigjmp_buf* jump) {
    sigjmp_buf* outer = g_jump;
    g_jump = jump;
    return outer;
}

void PortTrap::Disarm(sigjmp_buf* outer) {
    g_jump = outer;
}

void PortTrap::Abandoned(sigjmp_buf* outer) {
    Disarm(outer);
    throw std::runtime_error(g_reason);
}

void PortTrap::Abandon(const std::string& reason) {
    if (g_jump == nullptr) throw std::runtime_error(reason);
    std::snprintf(g_reason, sizeof g_reason, "%s", reason.c_str());
    Leave();
}

}  // namespace loader

#else

namespace loader {

// No build but the i386 one runs the image's code.
PortTrap::PortTrap(uintptr_t, uintptr_t) {
    throw std::runtime_error("port instructions are trapped only in the i386 build");
}
PortTrap::~PortTrap() = default;
sigjmp_buf* PortTrap::Arm(sigjmp_buf*) {
    return nullptr;
}
void PortTrap::Disarm(sigjmp_buf*) {}
void PortTrap::Abandoned(sigjmp_buf*) {
    throw std::runtime_error("port instructions are trapped only in the i386 build");
}
void PortTrap::Abandon(const std::string& reason) {
    throw std::runtime_error(reason);
}

}  // namespace loader

#endif
