// A stand-in for the graphics engine's win32k.sys, for loading the library under Wine: it
// exports the two services the library imports and answers as an engine whose miniport has
// nothing behind it. Every control request fails and returns no bytes; text is converted as
// every stand-in of the engine converts it (src/platform/standin/engine_text.h).
#include <cstdint>

#include "platform/platform.h"
#include "platform/standin/engine_text.h"

namespace {
constexpr uint32_t kStatusInvalidDeviceRequest = 0xC0000010;
}

extern "C" {

uint32_t PLATFORM_ENGINE_CALL EngDeviceIoControl(void*, uint32_t, void*, uint32_t, void*, uint32_t,
                                                 uint32_t* bytesReturned) {
    if (bytesReturned != nullptr) *bytesReturned = 0;
    return kStatusInvalidDeviceRequest;
}

void PLATFORM_ENGINE_CALL EngMultiByteToUnicodeN(uint16_t* output, uint32_t maxBytes,
                                                 uint32_t* bytesOut, char* input,
                                                 uint32_t inputBytes) {
    platform_standin::MultiByteToUnicode(output, maxBytes, bytesOut, input, inputBytes);
}
}
