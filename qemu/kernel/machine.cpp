#include "machine.h"

namespace ruziru_qemu {

namespace {

uint8_t In8(uint16_t port) {
    uint8_t value;
    __asm__ __volatile__("inb %w1, %b0" : "=a"(value) : "d"(port));
    return value;
}

void Out8(uint16_t port, uint8_t value) {
    __asm__ __volatile__("outb %b0, %w1" : : "a"(value), "d"(port));
}

// COM1, a 16550: data at the base, line control at +3, line status at +5.
constexpr uint16_t kCom1 = 0x3F8;
constexpr uint16_t kInterruptEnable = kCom1 + 1;
constexpr uint16_t kFifoControl = kCom1 + 2;
constexpr uint16_t kLineControl = kCom1 + 3;
constexpr uint16_t kModemControl = kCom1 + 4;
constexpr uint16_t kLineStatus = kCom1 + 5;
constexpr uint8_t kDivisorLatch = 0x80;
constexpr uint8_t kEightBitsNoParity = 0x03;
constexpr uint8_t kTransmitterEmpty = 0x20;
// A 16550 at 115200 baud empties its holding register within 100 µs; this many status reads
// take far longer, so a port that never reports empty cannot hang the run.
constexpr uint32_t kMostStatusReads = 100000;

// isa-debug-exit, at the address the runner's command line gives it.
constexpr uint16_t kQemuExitPort = 0xF4;
// Bochs's shutdown port: the bytes of "Shutdown" in turn stop the emulation.
constexpr uint16_t kBochsShutdownPort = 0x8900;
constexpr char kBochsShutdown[] = "Shutdown";

}  // namespace

void SerialStart() {
    Out8(kInterruptEnable, 0);
    Out8(kLineControl, kDivisorLatch);
    Out8(kCom1, 1);  // divisor 1: 115200 baud
    Out8(kInterruptEnable, 0);
    Out8(kLineControl, kEightBitsNoParity);
    Out8(kFifoControl, 0xC7);   // FIFOs on and cleared
    Out8(kModemControl, 0x03);  // DTR, RTS
}

void SerialWrite(const char* text, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) {
        for (uint32_t reads = 0; reads < kMostStatusReads; ++reads)
            if ((In8(kLineStatus) & kTransmitterEmpty) != 0) break;
        Out8(kCom1, static_cast<uint8_t>(text[i]));
    }
}

void SerialText(const char* text) {
    uint32_t length = 0;
    while (text[length] != 0)
        ++length;
    SerialWrite(text, length);
}

void MarkStep(uint32_t step) {
    Out8(kStepMarkerPort, static_cast<uint8_t>(step));
}

void ExitMachine(ExitCode code) {
    char line[] = "{\"exit\":0}\n";
    line[8] = static_cast<char>('0' + code);
    SerialText(line);
    // The last byte leaves the transmitter before the machine stops.
    for (uint32_t reads = 0; reads < kMostStatusReads; ++reads)
        if ((In8(kLineStatus) & kTransmitterEmpty) != 0) break;
    Out8(kQemuExitPort, code);
    for (const char* c = kBochsShutdown; *c != 0; ++c)
        Out8(kBochsShutdownPort, static_cast<uint8_t>(*c));
    for (;;)
        __asm__ volatile("cli; hlt");
}

}  // namespace ruziru_qemu
