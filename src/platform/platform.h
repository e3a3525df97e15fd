// The library's only way out: x86 port I/O and the two graphics engine services. They are
// declared here and defined by whatever the library runs on (the virtual board, or a back end
// for the real ports); every definition includes this header, so a prototype that drifts from
// these declarations fails to compile instead of linking without a word.
#pragma once

#include <cstdint>

// The engine's services follow its calling convention: __stdcall on i386, where the service
// removes its own arguments from the stack. Other targets have a single convention.
#if defined(__i386__)
#define PLATFORM_ENGINE_CALL __attribute__((__stdcall__))
#else
#define PLATFORM_ENGINE_CALL
#endif

extern "C" {

uint8_t PortRead8(uint16_t port);
void PortWrite8(uint16_t port, uint8_t value);
void PortWrite16(uint16_t port, uint16_t value);
uint32_t PortRead32(uint16_t port);
void PortWrite32(uint16_t port, uint32_t value);

// Sends a control request to the video miniport behind the device handle; 0 on success.
uint32_t PLATFORM_ENGINE_CALL EngDeviceIoControl(void* device, uint32_t code, void* input,
                                                 uint32_t inputSize, void* output,
                                                 uint32_t outputSize, uint32_t* bytesReturned);

// Converts 8-bit text to UTF-16, at most maxBytes of it; the bytes written go to bytesOut.
// The engine reports nothing else: the source is only read.
void PLATFORM_ENGINE_CALL EngMultiByteToUnicodeN(uint16_t* output, uint32_t maxBytes,
                                                 uint32_t* bytesOut, char* input,
                                                 uint32_t inputBytes);
}
