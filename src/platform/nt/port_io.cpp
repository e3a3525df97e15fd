// The five port functions on a real x86 machine: each is one in or out instruction, so every
// call is exactly one bus access of its width. The port number travels in DX, which reaches
// the whole 16-bit port space (the immediate form stops at 0xFF).
#include <cstdint>

#include "platform/platform.h"

extern "C" {

uint8_t PortRead8(uint16_t port) {
    uint8_t value;
    __asm__ __volatile__("inb %w1, %b0" : "=a"(value) : "d"(port));
    return value;
}

void PortWrite8(uint16_t port, uint8_t value) {
    __asm__ __volatile__("outb %b0, %w1" : : "a"(value), "d"(port));
}

void PortWrite16(uint16_t port, uint16_t value) {
    __asm__ __volatile__("outw %w0, %w1" : : "a"(value), "d"(port));
}

uint32_t PortRead32(uint16_t port) {
    uint32_t value;
    __asm__ __volatile__("inl %w1, %0" : "=a"(value) : "d"(port));
    return value;
}

void PortWrite32(uint16_t port, uint32_t value) {
    __asm__ __volatile__("outl %0, %w1" : : "a"(value), "d"(port));
}
}
