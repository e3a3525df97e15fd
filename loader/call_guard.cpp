#include "loader/call_guard.h"

#include <cstddef>
#include <stdexcept>

#if defined(__i386__) && defined(__linux__)

#include <cstdio>

namespace loader {

// What the guard saw before and after the call; the assembly below uses the offsets. One call
// at a time, as the process hosts one image and its calls never overlap.
struct Registers {
    uint32_t esp, ebx, esi, edi, ebp;
    uint32_t ds, es, fs, gs, ss;
};
struct GuardFrame {
    Registers before;       // 0
    Registers after;        // 40
    uint32_t eflags_after;  // 80
    uint32_t return_to;     // 84
    uint32_t result;        // 88
    uint32_t mxcsr;         // 92
    uint32_t stack_top;     // 96: the DLL's ESP before the arguments are pushed
    uint32_t host_stack;    // 100: where host code runs during the call
};
static_assert(sizeof(Registers) == 40 && sizeof(GuardFrame) == 104);
static_assert(offsetof(GuardFrame, before) + offsetof(Registers, gs) == RUZIRU_GUARD_FRAME_HOST_GS);
static_assert(offsetof(GuardFrame, host_stack) == RUZIRU_GUARD_FRAME_HOST_STACK);

}  // namespace loader

// Reached by the assembly through the GOT pointer, so that nothing of it depends on the stack or
// the registers the DLL may have left wrong.
extern "C" {
__attribute__((visibility("hidden"))) loader::GuardFrame ruziru_guard_frame;
__attribute__((visibility("hidden"))) int32_t ruziru_guarded_call(uintptr_t entry,
                                                                  const uint32_t* arguments,
                                                                  uintptr_t stack_top);
}

// After the call nothing is trusted: DS is taken from SS before memory is touched, the frame is
// found again from the instruction pointer, and the stack pointer, the callee-saved registers
// and the return address come back from the frame. The DLL's ESP starts at the stack top given.
__asm__(R"(
    .text
    .globl ruziru_guarded_call
    .hidden ruziru_guarded_call
    .type ruziru_guarded_call, @function
ruziru_guarded_call:
    call 1f
1:  popl %ecx
    addl $_GLOBAL_OFFSET_TABLE_+[.-1b], %ecx
    leal ruziru_guard_frame@GOTOFF(%ecx), %ecx
    movl (%esp), %eax
    movl %eax, 84(%ecx)
    movl 4(%esp), %eax
    movl 8(%esp), %edx
    movl %esp, 0(%ecx)
    movl %ebx, 4(%ecx)
    movl %esi, 8(%ecx)
    movl %edi, 12(%ecx)
    movl %ebp, 16(%ecx)
    movl %ds, %ebx
    movl %ebx, 20(%ecx)
    movl %es, %ebx
    movl %ebx, 24(%ecx)
    movl %fs, %ebx
    movl %ebx, 28(%ecx)
    movl %gs, %ebx
    movl %ebx, 32(%ecx)
    movl %ss, %ebx
    movl %ebx, 36(%ecx)
    stmxcsr 92(%ecx)
    leal -16(%esp), %ebx
    andl $-16, %ebx
    movl %ebx, 100(%ecx)
    movl 12(%esp), %ebx
    movl %ebx, 96(%ecx)
    movl %ebx, %esp
    movl 4(%ecx), %ebx
    pushl 12(%edx)
    pushl 8(%edx)
    pushl 4(%edx)
    pushl (%edx)
    call *%eax
    pushl %eax
    movl %ds, %eax
    pushl %eax
    movl %ss, %eax
    movl %eax, %ds
    call 2f
2:  popl %ecx
    addl $_GLOBAL_OFFSET_TABLE_+[.-2b], %ecx
    leal ruziru_guard_frame@GOTOFF(%ecx), %ecx
    popl %eax
    movl %eax, 60(%ecx)
    popl %eax
    movl %eax, 88(%ecx)
    movl %esp, 40(%ecx)
    movl %ebx, 44(%ecx)
    movl %esi, 48(%ecx)
    movl %edi, 52(%ecx)
    movl %ebp, 56(%ecx)
    movl %es, %eax
    movl %eax, 64(%ecx)
    movl %fs, %eax
    movl %eax, 68(%ecx)
    movl %gs, %eax
    movl %eax, 72(%ecx)
    movl %ss, %eax
    movl %eax, 76(%ecx)
    pushfl
    popl %eax
    movl %eax, 80(%ecx)
    cld
    fninit
    ldmxcsr 92(%ecx)
    movl 24(%ecx), %eax
    movl %eax, %es
    movl 28(%ecx), %eax
    movl %eax, %fs
    movl 32(%ecx), %eax
    movl %eax, %gs
    movl 20(%ecx), %eax
    movl %eax, %ds
    movl 0(%ecx), %esp
    movl 4(%ecx), %ebx
    movl 8(%ecx), %esi
    movl 12(%ecx), %edi
    movl 16(%ecx), %ebp
    movl 84(%ecx), %eax
    movl %eax, (%esp)
    movl 88(%ecx), %eax
    ret
    .size ruziru_guarded_call, .-ruziru_guarded_call
)");

namespace loader {

namespace {

constexpr uint32_t kDirectionFlag = 0x400;

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%#x", value);
    return text;
}

// What the call did to the convention, the likeliest mistake first.
std::string Broken(const GuardFrame& f) {
    const auto off = static_cast<int32_t>(f.after.esp - f.stack_top);
    if (off != 0)
        return "RUZIRU2 returned with the stack " + std::to_string(off < 0 ? -off : off) +
               " bytes off (not __stdcall?)";
    struct Named {
        const char* name;
        uint32_t Registers::*field;
        bool segment;
    };
    const Named registers[] = {{"EBP", &Registers::ebp, false}, {"EBX", &Registers::ebx, false},
                               {"ESI", &Registers::esi, false}, {"EDI", &Registers::edi, false},
                               {"DS", &Registers::ds, true},    {"ES", &Registers::es, true},
                               {"FS", &Registers::fs, true},    {"GS", &Registers::gs, true},
                               {"SS", &Registers::ss, true}};
    for (const Named& r : registers) {
        const uint32_t mask = r.segment ? 0xFFFF : 0xFFFFFFFF;
        const uint32_t before = f.before.*r.field & mask, after = f.after.*r.field & mask;
        if (before == after) continue;
        if (!r.segment)
            return std::string("RUZIRU2 returned with ") + r.name +
                   " changed (a register the callee must keep)";
        return std::string("RUZIRU2 returned with ") + r.name + " changed from " + Hex(before) +
               " to " + Hex(after);
    }
    if ((f.eflags_after & kDirectionFlag) != 0)
        return "RUZIRU2 returned with the direction flag set";
    return "";
}

}  // namespace

int32_t GuardedCall(uintptr_t entry, const uint32_t (&arguments)[4], uintptr_t stack_top,
                    std::string& broken) {
    const int32_t result = ruziru_guarded_call(entry, arguments, static_cast<uint32_t>(stack_top));
    broken = Broken(ruziru_guard_frame);
    return result;
}

const uintptr_t* HostStackSlot() {
    return reinterpret_cast<const uintptr_t*>(&ruziru_guard_frame.host_stack);
}

}  // namespace loader

#else

namespace loader {

int32_t GuardedCall(uintptr_t, const uint32_t (&)[4], uintptr_t, std::string&) {
    throw std::runtime_error("only the i386 build calls a hosted DLL");
}

const uintptr_t* HostStackSlot() {
    return nullptr;
}

}  // namespace loader

#endif
