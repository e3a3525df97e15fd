// The multiboot header and the first instructions: the loader enters in 32-bit protected mode
// with flat segments and interrupts off, the magic in EAX and its information record in EBX.
// The start-up keeps both (clearing .bss below overwrites EAX), sets a stack and a cleared
// .bss, and calls kernel_main(magic, info).
#include <cstdint>

namespace {
constexpr uint32_t kMultibootMagic = 0x1BADB002;
// Modules on page boundaries; an ELF image otherwise needs nothing else of the loader.
constexpr uint32_t kMultibootFlags = 0x1;
}  // namespace

[[gnu::section(".multiboot"), gnu::used]] alignas(4) constexpr uint32_t kMultibootHeader[3] = {
    kMultibootMagic, kMultibootFlags, 0u - (kMultibootMagic + kMultibootFlags)};

__asm__(R"(
    .section .bss
    .align 16
kernel_stack_bottom:
    .skip 65536
kernel_stack_top:

    .section .text
    .global _start
_start:
    cli
    mov $kernel_stack_top, %esp
    mov %eax, %edx
    cld
    mov $__bss_start, %edi
    mov $__bss_end, %ecx
    sub %edi, %ecx
    xor %eax, %eax
    rep stosb
    sub $8, %esp
    push %ebx
    push %edx
    call kernel_main
1:  hlt
    jmp 1b
)");
