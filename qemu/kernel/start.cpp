// The multiboot header and the first instructions: the loader enters in 32-bit protected mode
// with flat segments and interrupts off; all the kernel needs is a stack and a cleared .bss.
#include <cstdint>

namespace {
constexpr uint32_t kMultibootMagic = 0x1BADB002;
constexpr uint32_t kMultibootFlags = 0;  // an ELF image: the loader needs nothing else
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
    cld
    mov $__bss_start, %edi
    mov $__bss_end, %ecx
    sub %edi, %ecx
    xor %eax, %eax
    rep stosb
    call kernel_main
1:  hlt
    jmp 1b
)");
