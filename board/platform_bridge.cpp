// The platform functions the library calls, defined by the virtual board: each reaches the
// board attached to the process. Without one, port reads see an open bus and control requests
// fail, as they would with no board in the machine.
#include "platform/platform.h"

#include <cstdint>

#include "board/board.h"
#include "board/miniport.h"
#include "platform/miniport_protocol.h"

namespace {
using miniport::kStatusInvalidHandle;
}  // namespace

extern "C" {

// An untraced board is reached in one test; a traced one, or none, takes the general way.
uint8_t PortRead8(uint16_t port) {
    if (board::Board* b = board::Board::attached_untraced()) [[likely]]
        return static_cast<uint8_t>(b->untraced_in(port, 8));
    board::Board* b = board::Board::attached();
    return b != nullptr ? static_cast<uint8_t>(b->in_any_way(port, 8)) : 0xFF;
}

void PortWrite8(uint16_t port, uint8_t value) {
    if (board::Board* b = board::Board::attached_untraced()) [[likely]]
        return b->untraced_out(port, 8, value);
    if (board::Board* b = board::Board::attached()) b->out_any_way(port, 8, value);
}

void PortWrite16(uint16_t port, uint16_t value) {
    if (board::Board* b = board::Board::attached()) b->out_any_way(port, 16, value);
}

uint32_t PortRead32(uint16_t port) {
    board::Board* b = board::Board::attached();
    return b != nullptr ? b->in_any_way(port, 32) : 0xFFFFFFFFu;
}

void PortWrite32(uint16_t port, uint32_t value) {
    if (board::Board* b = board::Board::attached()) b->out_any_way(port, 32, value);
}

uint32_t PLATFORM_ENGINE_CALL EngDeviceIoControl(void* device, uint32_t code, void* input,
                                                 uint32_t inputSize, void* output,
                                                 uint32_t outputSize, uint32_t* bytesReturned) {
    if (bytesReturned != nullptr) *bytesReturned = 0;
    board::Board* b = board::Board::attached();
    if (b == nullptr || reinterpret_cast<uintptr_t>(device) != board::Board::kMiniportHandle)
        return kStatusInvalidHandle;
    uint32_t returned = 0;
    uint32_t status = b->miniport().control(code, input, inputSize, output, outputSize, &returned);
    if (bytesReturned != nullptr) *bytesReturned = returned;
    return status;
}

// 8-bit text to UTF-16: each byte becomes one code unit (the names the library builds are
// ASCII). Stops at the output's room; the bytes written are reported, none without a buffer.
void PLATFORM_ENGINE_CALL EngMultiByteToUnicodeN(uint16_t* output, uint32_t maxBytes,
                                                 uint32_t* bytesOut, char* input,
                                                 uint32_t inputBytes) {
    uint32_t units = maxBytes / 2;
    if (units > inputBytes) units = inputBytes;
    if (output == nullptr || input == nullptr) units = 0;
    for (uint32_t i = 0; i < units; ++i)
        output[i] = static_cast<unsigned char>(input[i]);
    if (bytesOut != nullptr) *bytesOut = units * 2;
}
}
