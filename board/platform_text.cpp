// EngMultiByteToUnicodeN of the library's platform, as every stand-in of the engine converts
// text (platform/standin/engine_text.h). It needs no board: its own object of
// libruziru_board_platform, so that it stays when a program defines the others itself.
#include <cstdint>

#include "platform/platform.h"
#include "platform/standin/engine_text.h"

extern "C" void PLATFORM_ENGINE_CALL EngMultiByteToUnicodeN(uint16_t* output, uint32_t maxBytes,
                                                            uint32_t* bytesOut, char* input,
                                                            uint32_t inputBytes) {
    platform_standin::MultiByteToUnicode(output, maxBytes, bytesOut, input, inputBytes);
}
