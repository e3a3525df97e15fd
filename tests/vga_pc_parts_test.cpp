// The VGA's parts a PC's driver may reach that the library does not use: wide reads of the
// index ports, the attribute controller with its flip-flop, the miscellaneous output read
// back at 0x3CC, and the DAC's holding register.
#include <gtest/gtest.h>

#include <cstdint>

#include "board/board.h"

namespace {

// A wide read is a byte read of each port it covers, the low byte from the lowest; a lane the
// VGA does not decode reads all ones. Traced and untraced, the port table and the board's
// direct path alike.
TEST(VgaPcParts, AWideReadReadsEachPortItCovers) {
    struct Case {
        const char* name;
        uint16_t index_port;
        uint8_t index;
        uint16_t port;
        unsigned bits;
        uint32_t value;
    };
    const Case cases[] = {
        {"CrtcIndexAndData", 0x3D4, 0x0C, 0x3D4, 16, 0x120C},
        {"SequencerIndexAndData", 0x3C4, 0x02, 0x3C4, 16, 0x0F02},
        {"CrtcDataAndTheUndecodedPortAbove", 0x3D4, 0x0C, 0x3D5, 16, 0xFF12},
        {"CrtcDoubleWord", 0x3D4, 0x0C, 0x3D4, 32, 0xFFFF120C},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool traced : {false, true}) {
            board::Board board;
            board.trace().set_recording(traced);
            board.out(0x3D4, 8, 0x0C);
            board.out(0x3D5, 8, 0x12);  // CRTC 0x0C, start address high
            board.out(c.index_port, 8, c.index);
            EXPECT_EQ(board.in(c.port, c.bits), c.value) << (traced ? "traced" : "untraced");
        }
    }
}

// Writes to 0x3C0 alternate between the index and the data; reading 0x3DA sets the flip-flop
// back to the index. 0x3C0 reads the index with its display bit, 0x3C1 the selected register.
TEST(VgaPcParts, TheAttributeControllerTakesIndexDataPairs) {
    board::Board board;
    EXPECT_EQ(board.in(0x3C0, 8), 0x20u);  // the firmware left the display running
    board.in(0x3DA, 8);
    board.out(0x3C0, 8, 0x31);  // the overscan colour, display on
    board.out(0x3C0, 8, 0x2A);
    EXPECT_EQ(board.in(0x3C0, 8), 0x31u);
    EXPECT_EQ(board.in(0x3C1, 8), 0x2Au);
    // A pair broken off after its index: without the reset the next write would be data.
    board.out(0x3C0, 8, 0x32);
    board.in(0x3DA, 8);
    board.out(0x3C0, 8, 0x33);  // an index again: the pixel panning
    board.out(0x3C0, 8, 0xFF);  // four bits held
    EXPECT_EQ(board.in(0x3C1, 8), 0x0Fu);
    EXPECT_EQ(board.vga().attribute().reg(0x12), 0x0Fu);  // the broken pair wrote nothing
    // Palette registers hold six bits; an index past the last register reads 0.
    board.out(0x3C0, 8, 0x25);
    board.out(0x3C0, 8, 0xFF);
    EXPECT_EQ(board.in(0x3C1, 8), 0x3Fu);
    board.out(0x3C0, 8, 0x3F);
    EXPECT_EQ(board.in(0x3C1, 8), 0u);
    EXPECT_EQ(board.in(0x3C0, 8), 0x3Fu);  // the flip-flop waits for data: the index reads
}

// Each power-on state's attribute controller and miscellaneous output; the output is written
// at 0x3C2 (which reads input status 0) and read back at 0x3CC without its reserved bit 4.
TEST(VgaPcParts, TheMiscellaneousOutputReadsBackAt0x3CC) {
    struct Case {
        board::PowerOn power_on;
        uint8_t misc;
        uint8_t mode_control;
        uint8_t palette6;
    };
    for (const Case& c : {Case{board::PowerOn::Graphics, 0xE3, 0x01, 0x06},
                          Case{board::PowerOn::Text, 0x67, 0x0C, 0x14}}) {
        board::BoardOptions options;
        options.power_on = c.power_on;
        board::Board board(options);
        EXPECT_EQ(board.in(0x3CC, 8), c.misc);
        EXPECT_EQ(board.vga().attribute().reg(0x10), c.mode_control);
        EXPECT_EQ(board.vga().attribute().reg(6), c.palette6);
        board.out(0x3C2, 8, 0xFF);
        EXPECT_EQ(board.in(0x3CC, 8), 0xEFu);
        EXPECT_EQ(board.in(0x3C2, 8) & ~0x10u, 0u);  // input status 0: the comparator only
    }
}

// The DAC writes an entry when its third byte comes; a new index drops the bytes held.
TEST(VgaPcParts, TheDacWritesAnEntryWhole) {
    for (bool traced : {false, true}) {
        SCOPED_TRACE(traced ? "traced" : "untraced");
        board::Board board;
        board.trace().set_recording(traced);
        const auto& palette = board.vga().palette();
        board.out(0x3C8, 8, 1);
        board.out(0x3C9, 8, 0x11);
        board.out(0x3C9, 8, 0x12);
        EXPECT_EQ(palette[3], 0x00);  // entry 1 as it was: 0, 0, 0x2A
        EXPECT_EQ(palette[5], 0x2A);
        EXPECT_EQ(board.in(0x3C8, 8), 1u);
        board.out(0x3C9, 8, 0x13);
        EXPECT_EQ(palette[3], 0x11);
        EXPECT_EQ(palette[4], 0x12);
        EXPECT_EQ(palette[5], 0x13);
        EXPECT_EQ(board.in(0x3C8, 8), 2u);
        board.out(0x3C9, 8, 0x21);  // entry 2 begun, then another index
        board.out(0x3C8, 8, 3);
        board.out(0x3C9, 8, 0x31);
        board.out(0x3C9, 8, 0x32);
        board.out(0x3C9, 8, 0x33);
        EXPECT_EQ(palette[6], 0x00);  // entry 2 as it was: 0, 0x2A, 0
        EXPECT_EQ(palette[7], 0x2A);
        EXPECT_EQ(palette[9], 0x31);
        EXPECT_EQ(palette[11], 0x33);
    }
}

}  // namespace
