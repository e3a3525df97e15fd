#include "interrupts.h"

#include <cstdint>

#include "call_script.h"
#include "machine.h"

namespace ruziru_qemu {

namespace {

constexpr uint32_t kExceptionVectors = 32;
constexpr uint8_t kInterruptGate = 0x8E;  // present, ring 0, 32-bit interrupt gate

struct [[gnu::packed]] Gate {
    uint16_t offset_low;
    uint16_t selector;
    uint8_t zero;
    uint8_t type;
    uint16_t offset_high;
};

struct [[gnu::packed]] TableRegister {
    uint16_t limit;
    uint32_t base;
};

alignas(8) Gate g_table[kExceptionVectors];

// What the common stub finds on the stack: its own two words, then what the CPU pushed.
struct Frame {
    uint32_t vector;
    uint32_t error;  // the CPU's error code, or 0 for a vector that has none
    uint32_t eip;
    uint32_t cs;
    uint32_t eflags;
};

void Write(void*, const char* text, uint32_t length) {
    SerialWrite(text, length);
}

}  // namespace

}  // namespace ruziru_qemu

extern "C" {
// The stubs, one per vector, in the table below.
extern const uint32_t ruziru_exception_stubs[ruziru_qemu::kExceptionVectors];

[[noreturn]] void ruziru_exception(const ruziru_qemu::Frame* frame) {
    const ruziru_qemu::ScriptOutput serial{nullptr, ruziru_qemu::Write, nullptr};
    ruziru_qemu::LineWriter line(serial);
    line.text("{\"exception\":").number(frame->vector).text(",\"eip\":\"0x").hex(frame->eip);
    line.text("\",\"error\":\"0x").hex(frame->error).text("\"}");
    line.end_line();
    ruziru_qemu::ExitMachine(ruziru_qemu::kExitException);
}
}

// The vectors where the CPU pushes an error code (8, 10-14, 17, 21, 29, 30) get a stub that
// pushes only the vector; the others push a 0 in its place, so that every frame looks alike.
#define RUZIRU_STUB(n) "stub_" #n ": push $0; push $" #n "; jmp exception_common\n"
#define RUZIRU_STUB_ERROR(n) "stub_" #n ": push $" #n "; jmp exception_common\n"
__asm__(".section .text\n" RUZIRU_STUB(0) RUZIRU_STUB(1) RUZIRU_STUB(2) RUZIRU_STUB(3) RUZIRU_STUB(4) RUZIRU_STUB(5) RUZIRU_STUB(6) RUZIRU_STUB(7) RUZIRU_STUB_ERROR(8) RUZIRU_STUB(9) RUZIRU_STUB_ERROR(10) RUZIRU_STUB_ERROR(11) RUZIRU_STUB_ERROR(12) RUZIRU_STUB_ERROR(13) RUZIRU_STUB_ERROR(14) RUZIRU_STUB(15) RUZIRU_STUB(16) RUZIRU_STUB_ERROR(17) RUZIRU_STUB(18) RUZIRU_STUB(19) RUZIRU_STUB(20) RUZIRU_STUB_ERROR(21) RUZIRU_STUB(22) RUZIRU_STUB(23) RUZIRU_STUB(24) RUZIRU_STUB(25) RUZIRU_STUB(26) RUZIRU_STUB(27) RUZIRU_STUB(28) RUZIRU_STUB_ERROR(29) RUZIRU_STUB_ERROR(30) RUZIRU_STUB(
    31) "exception_common:\n"
        "    cld\n"
        "    mov %esp, %eax\n"
        "    and $-16, %esp\n"
        "    sub $12, %esp\n"
        "    push %eax\n"
        "    call ruziru_exception\n"
        ".section .rodata\n"
        ".align 4\n"
        ".global ruziru_exception_stubs\n"
        "ruziru_exception_stubs:\n"
        ".long stub_0, stub_1, stub_2, stub_3, stub_4, stub_5, stub_6, stub_7\n"
        ".long stub_8, stub_9, stub_10, stub_11, stub_12, stub_13, stub_14, stub_15\n"
        ".long stub_16, stub_17, stub_18, stub_19, stub_20, stub_21, stub_22, stub_23\n"
        ".long stub_24, stub_25, stub_26, stub_27, stub_28, stub_29, stub_30, stub_31\n"
        ".section .text\n");
#undef RUZIRU_STUB
#undef RUZIRU_STUB_ERROR

namespace ruziru_qemu {

void InstallExceptionHandlers() {
    uint16_t code_selector;
    __asm__ volatile("mov %%cs, %0" : "=r"(code_selector));
    for (uint32_t vector = 0; vector < kExceptionVectors; ++vector) {
        const uint32_t handler = ruziru_exception_stubs[vector];
        g_table[vector] = {static_cast<uint16_t>(handler), code_selector, 0, kInterruptGate,
                           static_cast<uint16_t>(handler >> 16)};
    }
    const TableRegister idtr{sizeof(g_table) - 1,
                             static_cast<uint32_t>(reinterpret_cast<uintptr_t>(g_table))};
    __asm__ volatile("lidt %0" : : "m"(idtr));
}

}  // namespace ruziru_qemu
