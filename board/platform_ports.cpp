// The five port functions of the library's platform, bound to the board attached to the
// process: one bus access each. Without an attached board, reads see an open bus and writes go
// nowhere, as with no board in the machine. Part of libruziru_board_platform, apart from the
// board itself, so that a program may define the port functions its own way instead.
#include <cstdint>

#include "board/board.h"
#include "platform/platform.h"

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
}
