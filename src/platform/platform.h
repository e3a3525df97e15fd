// The library's only way out: x86 port I/O and the two graphics engine services. They are
// declared here and defined by whatever the library runs on (the virtual board, or a back end
// for the real ports).
#pragma once

#include <cstdint>

extern "C" {

uint8_t PortRead8(uint16_t port);
void PortWrite8(uint16_t port, uint8_t value);
void PortWrite16(uint16_t port, uint16_t value);
uint32_t PortRead32(uint16_t port);
void PortWrite32(uint16_t port, uint32_t value);

// Sends a control request to the video miniport named by the handle; 0 on success.
uint32_t EngDeviceIoControl(uint32_t handle, uint32_t code, void* input, uint32_t inputSize,
                            void* output, uint32_t outputSize, uint32_t* bytesReturned);

// Converts 8-bit text to UTF-16; 0 on success, with the bytes written in bytesOut.
uint32_t EngMultiByteToUnicodeN(uint16_t* output, uint32_t maxBytes, uint32_t* bytesOut,
                                const char* input, uint32_t inputBytes);
}
