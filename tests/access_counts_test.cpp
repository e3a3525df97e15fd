// Port accesses per register operation: exactly the accesses of each operation's sequence and
// no more, counted on the board's trace. The counts are built from the sequences term by term;
// the bus delays are counted apart, since how often a delay polls the timer depends on the bus
// time, not on the operation.
#include <cstdint>
#include <functional>
#include <vector>

#include "board/options.h"
#include "fixture.h"
#include "hw/crtc_image.h"
#include "hw/register_window.h"
#include "modes/timing_records.h"
#include "timing/crtc_encoding.h"
#include "tv/encoder_registers.h"

namespace {

using board::PortAccess;

// Accesses of the building blocks.
constexpr uint32_t kCrtcRead = 2;          // index out, data in
constexpr uint32_t kCrtcWrite = 2;         // index out, data out
constexpr uint32_t kUnlock = kCrtcRead     // CRTC 0x11 read
                             + kCrtcWrite  // CRTC 0x11 written back with bit 7 clear
                             + 2;          // sequencer index 6, data 0x57

// The register window: every WindowControl access is a CRTC 0x38 index-and-data pair.
constexpr uint32_t kReadWindow32 = kCrtcRead       // WindowControl saved
                                   + kCrtcWrite    // address mode
                                   + 1             // 32-bit address out to 0x3D0
                                   + kCrtcWrite    // read mode
                                   + 1             // 32-bit data in from 0x3D0
                                   + kCrtcWrite;   // WindowControl restored
constexpr uint32_t kWriteWindow32 = kCrtcRead      // WindowControl saved
                                    + kCrtcWrite   // address mode
                                    + 1            // 32-bit address out to 0x3D0
                                    + kCrtcWrite   // write mode
                                    + 2            // low half to 0x3D0, high half to 0x3D2
                                    + kCrtcWrite;  // WindowControl restored

// The CRTC image: 17 registers, of which 0x07, 0x09, 0x11, 0x1A, 0x25 and 0x2D keep bits and
// are read before they are written.
constexpr uint32_t kWriteCrtcImage = kUnlock            // the image write unlocks first
                                     + 17 * kCrtcWrite  // every register of the map
                                     + 6 * kCrtcRead;   // the six with a preserve mask

// The two-wire bus: a line change reads CRTC 0x3F and writes it back; a sample reads 0x3E.
constexpr uint32_t kSetLine = kCrtcRead + kCrtcWrite;
constexpr uint32_t kGetSda = kCrtcRead;
constexpr uint32_t kStart = 4 * kSetLine;            // SDA high, SCL high, SDA low, SCL low
constexpr uint32_t kStop = 4 * kSetLine;             // SCL low, SDA low, SCL high, SDA high
constexpr uint32_t kWriteBit = 4 * kSetLine;         // SCL low, SDA to the bit, SCL high, SCL low
constexpr uint32_t kReadBit = 3 * kSetLine           // SDA released, SCL high, SCL low
                              + kGetSda;             // the sample
constexpr uint32_t kWriteByte = 8 * kWriteBit        // the bits, most significant first
                                + kReadBit;          // the acknowledge
constexpr uint32_t kReadByte = 8 * kReadBit          // the bits
                               + kWriteBit;          // the master's acknowledge or not
constexpr uint32_t kEncoderWrite = kUnlock + kStart  // unlock, start
                                   + 3 * kWriteByte  // address 0xEA, register, value
                                   + kStop;
constexpr uint32_t kEncoderRead = kUnlock + kStart  // unlock, start
                                  + 2 * kWriteByte  // address 0xEA, register
                                  + kStart          // repeated start
                                  + kWriteByte      // address 0xEB
                                  + kReadByte       // the value, not acknowledged
                                  + kStop;

// Bus delay units "d": start and stop 4 each, and 2 per clocked bit.
constexpr uint32_t kBitDelays = 2;
constexpr uint32_t kByteDelays = 9 * kBitDelays;
constexpr uint32_t kEncoderWriteDelays = 4 + 3 * kByteDelays + 4;
constexpr uint32_t kEncoderReadDelays = 4 + 2 * kByteDelays + 4 + 2 * kByteDelays + 4;

// One ShortDelay(1) on a bus slow enough that its first poll already sees 27 counts pass.
constexpr uint32_t kShortDelaySetUp = 2     // port 0x61 read and written back
                                      + 3   // mode 0xB6 to 0x43, reload 0xFF, 0xFF to 0x42
                                      + 2;  // counter low and high read without a latch
constexpr uint32_t kShortDelayPoll = 3;     // latch command, low byte, high byte
constexpr uint32_t kSlowBusNs = 100000;

bool IsTimerPort(uint16_t port) {
    return port == 0x42 || port == 0x43 || port == 0x61;
}

// ShortDelay is the only access that loads timer channel 2 with 0xFFFF: its mode write.
uint32_t DelaysIn(const std::vector<PortAccess>& accesses) {
    uint32_t n = 0;
    for (size_t i = 0; i + 2 < accesses.size(); ++i)
        n += accesses[i].write && accesses[i].port == 0x43 && accesses[i].value == 0xB6 &&
             accesses[i + 1].value == 0xFF && accesses[i + 2].value == 0xFF;
    return n;
}

uint32_t OffTimer(const std::vector<PortAccess>& accesses) {
    uint32_t n = 0;
    for (const PortAccess& a : accesses)
        n += !IsTimerPort(a.port);
    return n;
}

class AccessCounts : public testing_support::BoardTest {};

TEST_F(AccessCounts, EachOperationMakesTheAccessesOfItsSequenceAndNoMore) {
    ruziru::CrtcImage image{};
    ASSERT_EQ(ruziru::EncodeCrtcImage(ruziru::TimingRecords[25], image), ruziru::kCrtcEncoded);

    struct Case {
        const char* operation;
        std::function<void(TimingContext*)> run;
        uint32_t accesses;  // besides the delays
        uint32_t delays;
    };
    const Case cases[] = {
        {"WriteCrtcImage", [&](TimingContext* c) { ruziru::WriteCrtcImage(c, image); },
         kWriteCrtcImage, 0},
        {"ReadWindow32", [](TimingContext* c) { ruziru::ReadWindow32(c, 0x680508); }, kReadWindow32,
         0},
        {"WriteWindow32", [](TimingContext* c) { ruziru::WriteWindow32(c, 0x101000, 0x12345678); },
         kWriteWindow32, 0},
        {"EncoderWrite", [](TimingContext* c) { ruziru::EncoderWrite(c, 4, 0x2A); }, kEncoderWrite,
         kEncoderWriteDelays},
        {"EncoderRead", [](TimingContext* c) { ruziru::EncoderRead(c, 4); }, kEncoderRead,
         kEncoderReadDelays},
    };
    // Checked again on a slow bus, where every delay polls once and the total is exact.
    for (uint32_t busNs : {1000u, kSlowBusNs}) {
        board::BoardOptions options;
        options.bus_ns = busNs;
        MakeInitialised(options);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << c.operation << " at " << busNs << " ns a bus access");
            const std::vector<PortAccess> trace = Record([&] { c.run(context()); });
            EXPECT_EQ(DelaysIn(trace), c.delays);
            if (c.delays == 0) {
                EXPECT_EQ(trace.size(), c.accesses);
            } else if (busNs == kSlowBusNs) {
                EXPECT_EQ(trace.size(),
                          c.accesses + c.delays * (kShortDelaySetUp + kShortDelayPoll));
            } else {
                EXPECT_EQ(OffTimer(trace), c.accesses);
            }
        }
    }
}

}  // namespace
