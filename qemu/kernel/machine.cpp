#include "machine.h"

// The port functions as the back end defines them, reached past the access log.
extern "C" {
uint8_t __real_PortRead8(uint16_t port);
void __real_PortWrite8(uint16_t port, uint8_t value);
}

namespace ruziru_qemu {

namespace {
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

// isa-debug-exit, at the address the test's command line gives it.
constexpr uint16_t kExitPort = 0xF4;
}  // namespace

void SerialStart() {
    __real_PortWrite8(kInterruptEnable, 0);
    __real_PortWrite8(kLineControl, kDivisorLatch);
    __real_PortWrite8(kCom1, 1);  // divisor 1: 115200 baud
    __real_PortWrite8(kInterruptEnable, 0);
    __real_PortWrite8(kLineControl, kEightBitsNoParity);
    __real_PortWrite8(kFifoControl, 0xC7);   // FIFOs on and cleared
    __real_PortWrite8(kModemControl, 0x03);  // DTR, RTS
}

void SerialWrite(const char* text, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) {
        for (uint32_t reads = 0; reads < kMostStatusReads; ++reads)
            if ((__real_PortRead8(kLineStatus) & kTransmitterEmpty) != 0) break;
        __real_PortWrite8(kCom1, static_cast<uint8_t>(text[i]));
    }
}

void SerialText(const char* text) {
    uint32_t length = 0;
    while (text[length] != 0)
        ++length;
    SerialWrite(text, length);
}

void ExitMachine(uint8_t code) {
    __real_PortWrite8(kExitPort, code);
    for (;;)
        __asm__ volatile("cli; hlt");
}

}  // namespace ruziru_qemu
