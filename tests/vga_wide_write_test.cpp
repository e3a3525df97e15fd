// A 16-bit write to a VGA index port ("out dx, ax") is the index and the data on an 8-bit bus,
// as on ISA VGA: the low byte selects the register, the high byte goes to the data port.
#include <gtest/gtest.h>

#include "board/board.h"

namespace {

TEST(VgaWideWrite, AWordToAnIndexPortWritesTheIndexThenTheRegister) {
    board::Board board;
    board.out(0x3D4, 8, 0x11);
    board.out(0x3D5, 8, 0x0E);  // CRTC 0x00-0x07 writable
    board.out(0x3C4, 8, 6);
    board.out(0x3C5, 8, 0x57);  // the extension registers writable
    struct Case {
        uint16_t port;
        uint32_t word;
        uint8_t index;
        uint8_t value;
    };
    const Case cases[] = {{0x3D4, 0x5F00, 0x00, 0x5F},   // CRTC 0 (horizontal total)
                          {0x3D4, 0xA513, 0x13, 0xA5},   // CRTC 0x13 (offset)
                          {0x3D4, 0x4C3A, 0x3A, 0x4C},   // an extension register
                          {0x3C4, 0x0F02, 0x02, 0x0F}};  // sequencer 2 (plane mask)
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        // Traced and untraced, the port table and the board's direct path alike.
        for (bool traced : {false, true}) {
            board.trace().set_recording(traced);
            board.out(c.port, 16, c.word);
            EXPECT_EQ(board.in(c.port, 8), c.index);
            EXPECT_EQ(board.in(static_cast<uint16_t>(c.port + 1), 8), c.value);
            const auto& vga = board.vga();
            EXPECT_EQ(c.port == 0x3D4 ? vga.crtc(c.index) : vga.sequencer(c.index), c.value);
            board.out(c.port + 1u, 8, 0);
        }
    }
}

// A byte write to an index port is the index alone.
TEST(VgaWideWrite, AByteToAnIndexPortSelectsOnly) {
    board::Board board;
    const uint8_t before = board.vga().crtc(0x13);
    board.out(0x3D4, 8, 0x13);
    EXPECT_EQ(board.vga().crtc(0x13), before);
    EXPECT_EQ(board.in(0x3D4, 8), 0x13);
}

}  // namespace
