// EngMultiByteToUnicodeN of the library's platform: 8-bit text to UTF-16, each byte one code
// unit (the names the library builds are ASCII). Stops at the output's room; the bytes written
// are reported, none without a buffer. It needs no board: its own object of
// libruziru_board_platform, so that it stays when a program defines the others itself.
#include <cstdint>

#include "platform/platform.h"

extern "C" void PLATFORM_ENGINE_CALL EngMultiByteToUnicodeN(uint16_t* output, uint32_t maxBytes,
                                                            uint32_t* bytesOut, char* input,
                                                            uint32_t inputBytes) {
    uint32_t units = maxBytes / 2;
    if (units > inputBytes) units = inputBytes;
    if (output == nullptr || input == nullptr) units = 0;
    for (uint32_t i = 0; i < units; ++i)
        output[i] = static_cast<unsigned char>(input[i]);
    if (bytesOut != nullptr) *bytesOut = units * 2;
}
