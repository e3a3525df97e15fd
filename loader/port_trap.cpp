#include "loader/port_trap.h"

#include <stdexcept>

#if defined(__i386__) && defined(__linux__)

#include <signal.h>
#include <ucontext.h>

#include <cstdio>
#include <cstring>

#include "loader/call_watchdog.h"
#include "loader/port_instruction.h"

namespace loader {

namespace {

constexpr int kTrappedSignals[] = {SIGSEGV, SIGILL, SIGFPE, SIGBUS, SIGTRAP};
constexpr size_t kSignalCount = sizeof kTrappedSignals / sizeof kTrappedSignals[0];
constexpr size_t kSignalStackSize = 256 * 1024;
constexpr uint8_t kBreakpoint = 0xCC;

// One trap at a time: the process hosts one image, and calls into it never overlap.
uintptr_t g_begin = 0;
uintptr_t g_end = 0;
const CodeRegion* g_code = nullptr;
size_t g_code_count = 0;
PortBus* g_bus = nullptr;
PortPatcher* g_patcher = nullptr;
const CallStack* g_stack = nullptr;
char g_stack_ran_out[128];
uint64_t g_trapped = 0;
sigjmp_buf* g_jump = nullptr;
char g_reason[512];
struct sigaction g_previous[kSignalCount];
struct sigaction g_previous_alarm;
const CallWatchdog* g_watchdog = nullptr;
stack_t g_previous_stack;
uint16_t g_host_gs = 0;

// GS holds this thread's data, and the C library's way into the kernel, and a signal arrives
// with the image's GS. The handlers take the process's own before any other code of theirs
// runs; the context they return to keeps the image's.
[[gnu::always_inline]] inline void TakeTheHostsGs() {
    __asm__ __volatile__("movw %0, %%gs" : : "m"(g_host_gs));
}

// The executable region holding `at`, or null: only its bytes are known to be readable.
const CodeRegion* CodeAt(uintptr_t at) {
    for (size_t i = 0; i < g_code_count; ++i)
        if (at >= g_code[i].begin && at < g_code[i].end) return &g_code[i];
    return nullptr;
}

void Perform(const PortInstruction& p, mcontext_t& machine) {
    greg_t& eax = machine.gregs[REG_EAX];
    const uint16_t port =
        p.port_in_dx ? static_cast<uint16_t>(machine.gregs[REG_EDX] & 0xFFFF) : p.immediate_port;
    const uint32_t mask = PortMask(p.bits);
    if (p.input) {
        const uint32_t value = g_bus->In(port, p.bits) & mask;
        eax = static_cast<greg_t>((static_cast<uint32_t>(eax) & ~mask) | value);
    } else {
        g_bus->Out(port, p.bits, static_cast<uint32_t>(eax) & mask);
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

// An access that found nothing mapped at the stack pointer, or in the page above it: a push, a
// call or a new frame past the end of the stack (the kernel grows it no further), as a
// recursion without end makes.
bool StackRanOut(int signal, const siginfo_t* info, const mcontext_t& machine) {
    if (signal != SIGSEGV || info->si_code != SEGV_MAPERR) return false;
    const uint64_t esp = static_cast<uint32_t>(machine.gregs[REG_ESP]);
    const uint64_t address = reinterpret_cast<uintptr_t>(info->si_addr);
    return address + 64 >= esp && address < esp + 4096;
}

[[noreturn]] void Leave() {
    siglongjmp(*g_jump, 1);
}

// A breakpoint reports the address after it; the instruction is the byte before, when that is
// the image's int3.
uintptr_t FaultingInstruction(int signal, uintptr_t at) {
    if (signal == SIGTRAP && at > 0 && CodeAt(at - 1) != nullptr &&
        *reinterpret_cast<const uint8_t*>(at - 1) == kBreakpoint)
        return at - 1;
    return at;
}

// Runs on the trap's own stack, and so does the board access it makes. That is sound because
// the fault is synchronous: it comes from an instruction of the image, which holds no lock of
// the C library and never runs inside the board's own code.
__attribute__((force_align_arg_pointer, no_stack_protector)) void OnFault(int signal,
                                                                          siginfo_t* info,
                                                                          void* raw) {
    TakeTheHostsGs();
    auto* context = static_cast<ucontext_t*>(raw);
    greg_t& eip = context->uc_mcontext.gregs[REG_EIP];
    const uintptr_t at = static_cast<uint32_t>(eip);
    if (g_jump == nullptr) {
        // Not ours: the default action, once the faulting instruction runs again.
        for (size_t i = 0; i < kSignalCount; ++i)
            if (kTrappedSignals[i] == signal) sigaction(signal, &g_previous[i], nullptr);
        if (signal == SIGTRAP) raise(signal);
        return;
    }
    const CodeRegion* code = CodeAt(at);
    PortInstruction p;
    if (signal == SIGSEGV && code != nullptr &&
        DecodePortInstruction(reinterpret_cast<const uint8_t*>(at), code->end - at, p)) {
        ++g_trapped;
        NoteCallProgress();
        // A patched site runs again as its jump, and the thunk makes the access; a patched
        // function's entry is behind, so this access is made here like a trapped one.
        if (g_patcher != nullptr && g_patcher->Patch(at, *code) == PortPatcher::Patched::kSite)
            return;
        bool failed = false;
        try {
            Perform(p, context->uc_mcontext);
        } catch (const std::exception& e) {
            std::snprintf(g_reason, sizeof g_reason, "%s", e.what());
            failed = true;
        }
        if (failed) Leave();  // once the catch has ended, so that the exception is done with
        eip = static_cast<greg_t>(at + p.length);
        return;
    }
    const uintptr_t instruction = FaultingInstruction(signal, at);
    const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
    const char* what = Describe(signal);
    if (signal == SIGSEGV && g_stack->InGuardBelow(address))
        what = g_stack_ran_out;
    else if (signal == SIGSEGV && g_stack->InGuardAbove(address))
        what = "SIGSEGV, a write above the top of RUZIRU2's stack, into its caller's frame";
    else if (StackRanOut(signal, info, context->uc_mcontext))
        what = "SIGSEGV, the stack ran out: a recursion without end?";
    if (instruction >= g_begin && instruction < g_end)
        std::snprintf(g_reason, sizeof g_reason,
                      "the library faulted at offset %#x of its image (%s)",
                      static_cast<unsigned>(instruction - g_begin), what);
    else
        std::snprintf(g_reason, sizeof g_reason,
                      "a fault at %#x, outside the library's image, during a call of it (%s)",
                      static_cast<unsigned>(instruction), what);
    Leave();
}

// A call past its limit, as the watchdog says (a SIGALRM from anyone else is no limit): ended
// where the image runs; while the board or a service runs for it, which may hold the C
// library's locks, the watchdog asks again shortly.
__attribute__((force_align_arg_pointer, no_stack_protector)) void OnAlarm(int, siginfo_t*,
                                                                          void* raw) {
    TakeTheHostsGs();
    if (g_jump == nullptr || g_watchdog == nullptr || !g_watchdog->expired()) return;
    const auto* context = static_cast<ucontext_t*>(raw);
    const uintptr_t at = static_cast<uint32_t>(context->uc_mcontext.gregs[REG_EIP]);
    if (at < g_begin || at >= g_end) return;
    std::snprintf(g_reason, sizeof g_reason, "%s, at offset %#x of its image", g_watchdog->reason(),
                  static_cast<unsigned>(at - g_begin));
    Leave();
}

}  // namespace

PortTrap::PortTrap(uintptr_t begin, uintptr_t end, std::vector<CodeRegion> code, PortBus& bus,
                   std::unique_ptr<PortPatcher> patcher, const CallStack& call_stack)
    : code_(std::move(code)), patcher_(std::move(patcher)) {
    if (g_end != 0) throw std::logic_error("one hosted image at a time");
    g_stack = &call_stack;
    g_watchdog = &watchdog_;
    std::snprintf(g_stack_ran_out, sizeof g_stack_ran_out,
                  "SIGSEGV, the stack ran out: RUZIRU2 needs more than its %zu bytes (a recursion "
                  "without end?)",
                  call_stack.bytes());
    signal_stack_ = std::make_unique<char[]>(kSignalStackSize);
    stack_t stack{};
    stack.ss_sp = signal_stack_.get();
    stack.ss_size = kSignalStackSize;
    if (sigaltstack(&stack, &g_previous_stack) != 0)
        throw std::runtime_error("no stack for the port trap");
    g_begin = begin;
    g_end = end;
    g_code = code_.data();
    g_code_count = code_.size();
    g_bus = &bus;
    g_patcher = patcher_.get();
    g_trapped = 0;
    __asm__ __volatile__("movw %%gs, %0" : "=m"(g_host_gs));
    struct sigaction action {};
    action.sa_sigaction = OnFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kSignalCount; ++i)
        sigaction(kTrappedSignals[i], &action, &g_previous[i]);
    struct sigaction alarm {};
    alarm.sa_sigaction = OnAlarm;
    alarm.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    sigemptyset(&alarm.sa_mask);
    sigaction(SIGALRM, &alarm, &g_previous_alarm);
}

PortTrap::~PortTrap() {
    sigaction(SIGALRM, &g_previous_alarm, nullptr);
    for (size_t i = 0; i < kSignalCount; ++i)
        sigaction(kTrappedSignals[i], &g_previous[i], nullptr);
    sigaltstack(&g_previous_stack, nullptr);
    g_begin = g_end = 0;
    g_code = nullptr;
    g_code_count = 0;
    g_bus = nullptr;
    g_patcher = nullptr;
    g_stack = nullptr;
    g_watchdog = nullptr;
}

uint64_t PortTrap::trapped_accesses() const {
    return g_trapped;
}

void PortTrap::set_limit_ms(unsigned ms) {
    watchdog_.set_limit_ms(ms);
}

void PortTrap::set_name(const std::string& name) {
    watchdog_.set_name(name);
}

sigjmp_buf* PortTrap::Arm(sigjmp_buf* jump) {
    sigjmp_buf* outer = g_jump;
    g_jump = jump;
    if (outer == nullptr) watchdog_.Start();
    return outer;
}

void PortTrap::Disarm(sigjmp_buf* outer) {
    if (outer == nullptr) watchdog_.Stop();
    g_jump = outer;
}

void PortTrap::Abandoned(sigjmp_buf* outer) {
    Disarm(outer);
    throw std::runtime_error(g_reason);
}

void PortTrap::Abandon(const char* reason) {
    if (g_jump == nullptr) throw std::runtime_error(reason);
    std::snprintf(g_reason, sizeof g_reason, "%s", reason);
    Leave();
}

}  // namespace loader

#else

namespace loader {

// No build but the i386 one runs the image's code.
PortTrap::PortTrap(uintptr_t, uintptr_t, std::vector<CodeRegion>, PortBus&,
                   std::unique_ptr<PortPatcher>, const CallStack&) {
    throw std::runtime_error("port instructions are trapped only in the i386 build");
}
PortTrap::~PortTrap() = default;
uint64_t PortTrap::trapped_accesses() const {
    return 0;
}
void PortTrap::set_limit_ms(unsigned) {}
void PortTrap::set_name(const std::string&) {}
sigjmp_buf* PortTrap::Arm(sigjmp_buf*) {
    return nullptr;
}
void PortTrap::Disarm(sigjmp_buf*) {}
void PortTrap::Abandoned(sigjmp_buf*) {
    throw std::runtime_error("port instructions are trapped only in the i386 build");
}
void PortTrap::Abandon(const char* reason) {
    throw std::runtime_error(reason);
}

}  // namespace loader

#endif
