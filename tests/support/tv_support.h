// Helpers for the tests of the two-wire bus and the TV encoder: the bus as the library drove it,
// read back from the port trace, and decoded into encoder register accesses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/options.h"
#include "board/trace.h"

namespace tv_support {

board::BoardOptions WithoutEncoder();

board::BoardOptions WithFault(board::TvFaultKind kind, uint8_t reg = 0);

board::BoardOptions WithConnection(board::TvConnection connection);

// One step of the library on the bus: its line bits written to CRTC 0x3F, a sample of the data
// line read from CRTC 0x3E, or a wait (ShortDelay loads timer channel 2 with 0xFFFF, LongDelay
// with 0x0550).
struct BusStep {
    enum Kind { Lines, Sample, ShortWait, LongWait } kind;
    bool scl = false;
    bool sda = false;
    uint64_t ns = 0;       // virtual time of the access
    uint64_t wait_ns = 0;  // for a wait: from its timer load to the next access off the timer
};

// LongDelay units (about 1.14 ms each) in a wait, to the nearest unit.
uint64_t LongUnits(const BusStep& wait);

std::vector<BusStep> BusSteps(const std::vector<board::PortAccess>& accesses);

// The steps as short words: "10" for SCL high and SDA low written, "r1" for a sample reading 1,
// "d" for a ShortDelay, "D<units>" for a LongDelay.
std::vector<std::string> StepWords(const std::vector<BusStep>& steps);

// A transfer between a start and the next start or stop: the bytes clocked, each with its ninth
// bit (0 = acknowledged).
struct Segment {
    struct Byte {
        uint8_t value;
        bool ninth;
    };
    std::vector<Byte> bytes;
    bool stopped = false;  // ended by a stop rather than a repeated start
    unsigned loose_bits = 0;
    size_t first_step = 0;  // index of the step that made the start
};

// Decodes the controller's side of the bus: a clock pulse carries the sample the controller
// read during it, or else the data bit it drove.
std::vector<Segment> Segments(const std::vector<BusStep>& steps);

std::string Hex(uint8_t value);

// Encoder register accesses: "W8=03" for a write transfer of register 8 with 0x03 (every byte
// acknowledged), "R11=07" for a register byte, a repeated start and one byte read and not
// acknowledged. A value byte the encoder did not acknowledge is marked "W8=03 nak"; anything
// else is shown raw, as "? ea+ 08- P" with + for an acknowledged byte. With long_waits, each
// LongDelay between them appears as "D<units>".
std::vector<std::string> EncoderAccesses(const std::vector<BusStep>& steps,
                                         bool long_waits = false);

}  // namespace tv_support
