// The names of the 8254 interval timer's command fields and access states, and of the PC's
// system control port 0x61 bits, as the 8254 data sheet and the PC/AT have them.
#pragma once

#include <cstdint>

namespace board::pit {

// The control word written to port 0x43: bits 7-6 select the channel, bits 5-4 the access,
// bits 3-1 the mode, bit 0 BCD counting.
inline constexpr unsigned kSelectShift = 6;
inline constexpr unsigned kAccessShift = 4;
inline constexpr unsigned kModeShift = 1;
inline constexpr uint8_t kAccessField = 0x3;
inline constexpr uint8_t kModeField = 0x7;
inline constexpr uint8_t kSelectChannel2 = 2;
inline constexpr uint8_t kSelectReadBack = 3;  // the read-back command, not a channel

constexpr uint8_t selected(uint8_t command) {
    return command >> kSelectShift;
}
constexpr uint8_t access_field(uint8_t command) {
    return (command >> kAccessShift) & kAccessField;
}
constexpr uint8_t mode_field(uint8_t command) {
    return (command >> kModeShift) & kModeField;
}

// The read-back command (select 3): bits 5 and 4 are active low, bits 3-1 choose the
// channels it latches.
inline constexpr uint8_t kReadBackKeepCount = 0x20;   // set: the count is not latched
inline constexpr uint8_t kReadBackKeepStatus = 0x10;  // set: the status is not latched
inline constexpr uint8_t kReadBackChannel2 = 0x08;
// The status byte a read-back latches: the output, whether the last count written still waits
// to be loaded, and the control word's bits 5-0 (access, mode, BCD).
inline constexpr uint8_t kStatusOutput = 0x80;
inline constexpr uint8_t kStatusNullCount = 0x40;
inline constexpr uint8_t kStatusControlBits = 0x3F;

// How the counter's bytes go through the one data port (bits 5-4 of the control word); a
// control word with access 0 latches the count instead of setting a mode. With the low byte
// then the high byte, a flip-flop says which comes next, on reads and on writes alike.
enum Access : uint8_t {
    kAccessLatch = 0,
    kAccessLowByte = 1,
    kAccessHighByte = 2,
    kAccessLowThenHigh = 3,
};

// The six counting modes. Modes 6 and 7 are modes 2 and 3 again (bit 2 of the field ignored
// when bit 1 is set).
inline constexpr uint8_t kModeRateGenerator = 2;
inline constexpr uint8_t kModeSquareWave = 3;
inline constexpr uint8_t kModeAliasBit = 4;
constexpr bool is_square_wave(uint8_t mode) {
    return (mode | kModeAliasBit) == (kModeSquareWave | kModeAliasBit);
}
constexpr bool is_rate_generator(uint8_t mode) {
    return (mode | kModeAliasBit) == (kModeRateGenerator | kModeAliasBit);
}
// Modes 2 and 3 (and their aliases): the count reloads by itself, and a low gate holds the
// output high.
constexpr bool is_periodic(uint8_t mode) {
    return (mode & 3) >= 2;
}

// Port 0x61: bits 0-3 are written and read back, bits 4 and 5 only read.
inline constexpr uint8_t kGate2Bit = 0x01;           // channel 2's gate
inline constexpr uint8_t kSpeakerBit = 0x02;         // channel 2's output to the speaker
inline constexpr uint8_t kSystemControlBits = 0x0F;  // what a write keeps
inline constexpr uint8_t kRefreshBit = 0x10;         // flips at each refresh request (channel 1)
inline constexpr uint8_t kOutput2Bit = 0x20;         // channel 2's output

}  // namespace board::pit
