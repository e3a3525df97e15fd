// The engine's text service as the builds without an engine give it: the virtual board's
// platform binding, the ring-0 kernels and the stand-in win32k.sys under Wine each define
// EngMultiByteToUnicodeN with this body, where their builds want the definition (the board's
// in an object of its own, which a program that defines the service itself leaves out). Not
// part of the library, which imports the service.
#pragma once

#include <cstdint>

namespace platform_standin {

// 8-bit text becomes UTF-16 one code unit per byte (the names the library builds are ASCII);
// it stops at the output's room, and reports the bytes written, none without a buffer.
inline void MultiByteToUnicode(uint16_t* output, uint32_t maxBytes, uint32_t* bytesOut,
                               const char* input, uint32_t inputBytes) {
    uint32_t units = maxBytes / 2 < inputBytes ? maxBytes / 2 : inputBytes;
    if (output == nullptr || input == nullptr) units = 0;
    for (uint32_t i = 0; i < units; ++i)
        output[i] = static_cast<unsigned char>(input[i]);
    if (bytesOut != nullptr) *bytesOut = units * 2;
}

}  // namespace platform_standin
