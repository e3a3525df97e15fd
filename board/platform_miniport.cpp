// EngDeviceIoControl of the library's platform, bound to the board attached to the process:
// the request goes to that board's miniport when it names the miniport's handle. Without an
// attached board every request fails, as with no miniport. Its own object of
// libruziru_board_platform, so that a program may answer control requests itself (and pass
// the ones it does not answer on with RuziruBoardMiniportRequest) and keep the board's ports.
#include <cstdint>

#include "board/board.h"
#include "board/miniport.h"
#include "platform/miniport_protocol.h"
#include "platform/platform.h"

extern "C" uint32_t PLATFORM_ENGINE_CALL EngDeviceIoControl(void* device, uint32_t code,
                                                            void* input, uint32_t inputSize,
                                                            void* output, uint32_t outputSize,
                                                            uint32_t* bytesReturned) {
    if (bytesReturned != nullptr) *bytesReturned = 0;
    board::Board* b = board::Board::attached();
    if (b == nullptr || reinterpret_cast<uintptr_t>(device) != board::Board::kMiniportHandle)
        return miniport::kStatusInvalidHandle;
    uint32_t returned = 0;
    const uint32_t status =
        b->miniport().control(code, input, inputSize, output, outputSize, &returned);
    if (bytesReturned != nullptr) *bytesReturned = returned;
    return status;
}
