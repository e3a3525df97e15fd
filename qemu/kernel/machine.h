// What the kernel uses of the PC it runs on: the serial port for its output and QEMU's exit
// device to end the run with a status. Both go through the untraced port functions, so that
// only the library's own accesses reach the log.
#pragma once

#include <cstdint>

namespace ruziru_qemu {

void SerialStart();
void SerialWrite(const char* text, uint32_t length);
void SerialText(const char* text);

// QEMU ends with status (code << 1) | 1.
[[noreturn]] void ExitMachine(uint8_t code);

}  // namespace ruziru_qemu
