// The two-wire bus as the library drives it: line writes, bit and byte sequences, the encoder
// register operations and their timing, checked on the port trace and the board's encoder.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "board/tv_encoder.h"
#include "concat.h"
#include "fixture.h"
#include "hw/crtc.h"
#include "tv/encoder_registers.h"
#include "tv/i2c_bus.h"
#include "tv_support.h"

namespace {

using testing_support::BoardTest;
using testing_support::In8;
using testing_support::Out8;
using testing_support::WithoutTimes;
using tv_support::BusStep;
using tv_support::BusSteps;
using tv_support::EncoderAccesses;
using tv_support::StepWords;
using tv_support::WithFault;
using tv_support::WithoutEncoder;

// Exercises the two-wire bus from single line writes up to whole encoder register operations, all
// against a simulated board. A test sets up a board, runs a library call while its port accesses
// are recorded, reduces that trace to bus steps, words or register transfers, and compares these
// with the expected sequence. Return values are checked beside the trace, because a call can
// report success while the encoder keeps nothing. The lines are driven through the CRTC register
// with this index, so the extended registers are unlocked whenever a board is opened.
constexpr uint8_t kBusLines = 0x3F;

class I2cBusTest : public BoardTest {
  protected:
    void SetUp() override { Open({}); }

    // Tests that need other options, or a new board for each case, call this again after SetUp.
    // The unlock has to be repeated because it is done through the context of the board just made.
    void Open(board::BoardOptions options) {
        MakeBoard(std::move(options));
        ruziru::UnlockExtendedRegisters(context());
    }

    // Puts the controller's lines in a known state, directly.
    void SetLines(uint8_t value) { ruziru::WriteCrtc(context(), kBusLines, value); }

    // Records the port accesses f makes and reduces them to line writes, waits and samples, so
    // that expectations need not spell out index and data port traffic.
    std::vector<BusStep> Steps(const std::function<void()>& f) { return BusSteps(Record(f)); }
};

TEST_F(I2cBusTest, LineWritesChangeOneBitSetBit0AndClearBit1) {
    struct Case {
        const char* name;
        void (*drive)(TimingContext*, uint32_t);
        uint32_t bit;
        uint8_t before;
        uint8_t written;
    };
    // Data is bit 4 and clock is bit 5. SetSda(1) on 0x02 sets bit 4 for 0x12, sets bit 0 for 0x13
    // and clears bit 1 for 0x11. SetSda(2) passes an even number, so it clears bit 4: 0x30 becomes
    // 0x20, then 0x21 with bit 0 set.
    const Case cases[] = {
        {"SetSda(1) on 0x02", ruziru::SetSda, 1, 0x02, 0x11},
        {"SetScl(0) on 0xFF", ruziru::SetScl, 0, 0xFF, 0xDD},
        {"SetSda(0) on 0xFF", ruziru::SetSda, 0, 0xFF, 0xED},
        {"SetScl(1) on 0x00", ruziru::SetScl, 1, 0x00, 0x21},
        {"SetSda(2): only bit 0 counts", ruziru::SetSda, 2, 0x30, 0x21},
        {"SetScl(3): only bit 0 counts", ruziru::SetScl, 3, 0xCC, 0xED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Done outside Record, so that only the accesses of the call under test are compared.
        SetLines(c.before);
        auto accesses = Record([&] { c.drive(context(), c.bit); });
        // The index is selected once for the read and again for the write. The value read must be
        // the one set above, which shows that the other bits come from the register and not from a
        // remembered copy.
        EXPECT_SAME_SEQUENCE(
            WithoutTimes(accesses),
            (std::vector<board::PortAccess>{Out8(0x3D4, kBusLines), In8(0x3D5, c.before),
                                            Out8(0x3D4, kBusLines), Out8(0x3D5, c.written)}));
    }
}

// Words: "<scl><sda>" for a line write, "d" for a ShortDelay, "r<bit>" for a sample.
TEST_F(I2cBusTest, ConditionsAndBitsFollowTheBusTiming) {
    struct Case {
        const char* name;
        uint8_t lines_before;
        std::function<void(TimingContext*)> run;
        std::vector<std::string> words;
    };
    // A start is data falling while the clock is high ("11" to "10"), a stop is data rising while
    // it is high ("10" to "11"). The first word of a bit still shows the old data level: writing 0
    // from 0x11 gives "01" before "00", so data changes only while the clock is low.
    const Case cases[] = {
        {"start from idle", 0x31, ruziru::I2cStart, {"11", "d", "11", "d", "10", "d", "00", "d"}},
        {"stop from both low", 0x01, ruziru::I2cStop, {"00", "d", "00", "d", "10", "d", "11", "d"}},
        {"write bit 0",
         0x11,
         [](TimingContext* c) { ruziru::I2cWriteBit(c, 0); },
         {"01", "00", "10", "d", "00", "d"}},
        {"write bit 1",
         0x01,
         [](TimingContext* c) { ruziru::I2cWriteBit(c, 1); },
         {"00", "01", "11", "d", "01", "d"}},
        {"read bit releases the data line",
         0x01,
         [](TimingContext* c) { EXPECT_EQ(ruziru::I2cReadBit(c), 1u); },
         {"01", "11", "d", "r1", "01", "d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLines(c.lines_before);
        EXPECT_SAME_SEQUENCE(StepWords(Steps([&] { c.run(context()); })), c.words);
    }
}

TEST_F(I2cBusTest, ByteGoesOutMostSignificantBitFirstThenReadsTheAcknowledge) {
    // The start is made before recording begins and leaves both lines low, which is the state the
    // tracking variables below begin with.
    ruziru::I2cStart(context());
    uint32_t acknowledged = 0;
    auto steps = Steps([&] { acknowledged = ruziru::I2cWriteByte(context(), 0xEA); });

    // The data line as driven at each rising clock edge, the samples, and the waits per pulse.
    std::vector<int> driven, samples, waits_while_high;
    bool scl = false, sda = false;
    for (const auto& s : steps) {
        if (s.kind == BusStep::Sample) samples.push_back(s.sda);
        // The list cannot be empty here: scl becomes true only in the step that also adds an entry
        // at the rising edge.
        if (s.kind == BusStep::ShortWait && scl) ++waits_while_high.back();
        if (s.kind != BusStep::Lines) continue;
        // With the clock high on both sides of a write, a change of data would be a start or stop
        // condition in the middle of the byte.
        if (scl && s.scl) {
            EXPECT_EQ(s.sda, sda) << "data line moved while the clock was high";
        }
        if (!scl && s.scl) {
            driven.push_back(s.sda);
            waits_while_high.push_back(0);
        }
        scl = s.scl;
        sda = s.sda;
    }
    // 0xEA is 11101010 in binary. The ninth 1 is the data line released so that the encoder can
    // pull it low, and the sampled 0 is returned as acknowledged = 1.
    EXPECT_SAME_SEQUENCE(driven, (std::vector<int>{1, 1, 1, 0, 1, 0, 1, 0, 1}));
    EXPECT_SAME_SEQUENCE(samples, (std::vector<int>{0}));  // the encoder acknowledged its address
    EXPECT_SAME_SEQUENCE(waits_while_high, std::vector<int>(9, 1));
    EXPECT_EQ(acknowledged, 1u);
}

TEST_F(I2cBusTest, OnlyTheEncoderAddressesAreAcknowledged) {
    struct Case {
        uint8_t address;
        bool encoder;
        uint32_t acknowledged;
    };
    // 0xEA and 0xEB differ only in bit 0, the transfer direction. 0x75 is 0xEA shifted right by
    // one, the seven-bit form of the address, and must get no answer when sent as a whole byte.
    const Case cases[] = {
        {0xEA, true, 1}, {0xEB, true, 1}, {0xA0, true, 0}, {0x75, true, 0}, {0xEA, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "address " << std::hex << int{c.address}
                                        << (c.encoder ? "" : " without encoder"));
        Open(c.encoder ? board::BoardOptions{} : WithoutEncoder());
        ruziru::I2cStart(context());
        EXPECT_EQ(ruziru::I2cWriteByte(context(), c.address), c.acknowledged);
        ruziru::I2cStop(context());
    }
}

TEST_F(I2cBusTest, ReadByteTakesEightSamplesAndSendsTheNinthBit) {
    for (uint32_t nack : {0u, 1u}) {
        SCOPED_TRACE(testing::Message() << "nack " << nack);
        Open({});
        // Selects register 11 with a write transfer, then turns the bus round with a repeated
        // start and the read address, so that the recorded call finds the encoder ready to send.
        ruziru::I2cStart(context());
        ruziru::I2cWriteByte(context(), 0xEA);
        ruziru::I2cWriteByte(context(), 11);
        ruziru::I2cStart(context());
        ruziru::I2cWriteByte(context(), 0xEB);
        uint8_t value = 0;
        auto words = StepWords(Steps([&] { value = ruziru::I2cReadByte(context(), nack); }));
        EXPECT_EQ(value, 0x07);
        std::vector<std::string> expected;
        // The value 0x07 arrives as five 0 samples and then three 1 samples, with the data line
        // released for each of them.
        for (int bit = 7; bit >= 0; --bit) {
            std::string level = ((0x07 >> bit) & 1) ? "1" : "0";
            expected.insert(expected.end(), {"01", "11", "d", "r" + level, "01", "d"});
        }
        std::string ninth = nack ? "1" : "0";
        // The ninth bit is written, not sampled: 0 acknowledges the byte and 1 tells the encoder
        // that no more are wanted. The leading "01" appears because data is still released from
        // the last read bit.
        expected.insert(expected.end(), {"01", "0" + ninth, "1" + ninth, "d", "0" + ninth, "d"});
        EXPECT_SAME_SEQUENCE(words, expected);
        ruziru::I2cStop(context());
    }
}

TEST_F(I2cBusTest, EncoderReadHasOneRepeatedStartAndOneStopAfterTheNotAcknowledgedByte) {
    uint8_t value = 0;
    auto steps = Steps([&] { value = ruziru::EncoderRead(context(), 11); });
    EXPECT_EQ(value, 0x07);
    auto segments = tv_support::Segments(steps);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_FALSE(segments[0].stopped);  // ended by the repeated start
    EXPECT_TRUE(segments[1].stopped);
    ASSERT_EQ(segments[1].bytes.size(), 2u);
    EXPECT_EQ(segments[1].bytes[1].value, 0x07);
    EXPECT_TRUE(segments[1].bytes[1].ninth);
    // The wait after the stop is kept, which leaves the bus idle for a moment before another
    // transfer can start.
    EXPECT_EQ(StepWords(steps).back(), "d");
    EXPECT_SAME_SEQUENCE(EncoderAccesses(steps), (std::vector<std::string>{"R11=07"}));
}

TEST_F(I2cBusTest, RegisterOperationsOnEveryEncoderFault) {
    struct Case {
        const char* name;
        board::BoardOptions options;
        uint32_t write_result;
        std::string write_seen;
        uint8_t revision;
        uint32_t data_line;
    };
    // With no encoder, all three bytes and the stop are still sent, and the released line reads as
    // 0xFF. A forgotten register still gives result 1, because an acknowledge says nothing about
    // what was stored.
    const Case cases[] = {
        {"answering encoder", {}, 1, "W1=02", 0x07, 1},
        {"no encoder", WithoutEncoder(), 0, "? ea- 01- 02- P", 0xFF, 1},
        {"value bytes not acknowledged", WithFault(board::TvFaultKind::Nak), 0, "W1=02 nak", 0x07,
         1},
        {"register 1 forgotten", WithFault(board::TvFaultKind::Forget, 1), 1, "W1=02", 0x07, 1},
        // A data line held low reads as an acknowledge of every byte and as 0 bits.
        {"data line held low", WithFault(board::TvFaultKind::SdaLow), 1, "W1=02", 0x00, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.options);
        uint32_t written = 0;
        auto steps = Steps([&] { written = ruziru::EncoderWrite(context(), 1, 0x02); });
        EXPECT_EQ(written, c.write_result);
        EXPECT_SAME_SEQUENCE(EncoderAccesses(steps), std::vector<std::string>{c.write_seen});
        EXPECT_EQ(ruziru::EncoderRead(context(), 11), c.revision);
        EXPECT_EQ(ruziru::GetSda(context()), c.data_line);
    }
}

TEST_F(I2cBusTest, WriteVerifyRetriesUntilTheMaskedReadBackMatches) {
    struct Case {
        const char* name;
        board::TvFault fault;
        uint8_t reg, value, mask;
        uint32_t result;
        size_t attempts;
    };
    // A try succeeds when the written and read values agree in the masked bits: 0xF7 and 0x07
    // agree under mask 0x07 but not under 0xFF. After 256 failed tries the result is 0.
    const Case cases[] = {
        {"mask 0 matches anything", {}, 7, 0x55, 0x00, 1, 1},
        {"whole byte compared", {}, 8, 0x83, 0xFF, 1, 1},
        // Register 11 reads 0x07 whatever is written: only the masked bits are compared.
        {"upper bits ignored under mask 7", {}, 11, 0xF7, 0x07, 1, 1},
        {"upper bits compared under mask 0xFF", {}, 11, 0xF7, 0xFF, 0, 256},
        {"register never reads back", {board::TvFaultKind::Forget, 1}, 1, 0x03, 0x03, 0, 256},
        {"value bytes not acknowledged", {board::TvFaultKind::Nak, 0}, 4, 0x45, 0x7F, 0, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(WithFault(c.fault.kind, c.fault.forgotten_register));
        // Starts at 2, a value that neither outcome produces.
        uint32_t result = 2;
        auto accesses = EncoderAccesses(
            Steps([&] { result = ruziru::EncoderWriteVerify(context(), c.reg, c.value, c.mask); }));
        EXPECT_EQ(result, c.result);
        // Each attempt is one write followed by one read, even when the write was not
        // acknowledged, so 256 attempts make 512 transfers. The assertion also guards the use of
        // front() below.
        ASSERT_EQ(accesses.size(), 2 * c.attempts);
        for (size_t i = 0; i < accesses.size(); ++i) {
            std::string prefix = Concat(i % 2 == 0 ? "W" : "R", std::to_string(c.reg), "=");
            // Only the beginning is compared, since the read value varies and a refused write
            // carries a " nak" suffix.
            EXPECT_EQ(accesses[i].substr(0, prefix.size()), prefix) << "transfer " << i;
        }
        std::string first = Concat("W", std::to_string(c.reg), "=", tv_support::Hex(c.value));
        EXPECT_EQ(accesses.front().substr(0, first.size()), first)
            << "the whole value byte is written";
    }
}

// Each wait of the bus timing is one ShortDelay(1); its virtual length is whatever the timer
// loop takes on the board, reported here.
TEST_F(I2cBusTest, RegisterOperationsSpendTheirDelaysInShortDelayUnits) {
    struct Case {
        const char* name;
        std::function<void()> run;
        size_t units;
    };
    // A start or stop takes 4 waits and a byte takes 18, two for each of its nine clock pulses.
    // The write is 4 + 3 * 18 + 4 = 62; the read is 4 + 2 * 18 + 4 + 2 * 18 + 4 = 84.
    const Case cases[] = {
        {"EncoderWrite", [&] { ruziru::EncoderWrite(context(), 4, 0x45); }, 62},
        {"EncoderRead", [&] { ruziru::EncoderRead(context(), 8); }, 84},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto accesses = Record(c.run);
        // A wait runs from its gate write to port 0x61 through its last timer access.
        std::vector<uint64_t> waits;
        uint64_t begin = 0;
        bool in_wait = false;
        for (size_t i = 0; i < accesses.size(); ++i) {
            const auto& a = accesses[i];
            bool timer = a.port == 0x42 || a.port == 0x43 || a.port == 0x61;
            if (timer && !in_wait) {
                in_wait = true;
                begin = a.ns;
            }
            // A wait ends where the next access leaves the timer ports. Two waits in a row would
            // merge into one entry, so the count relies on the line write that separates them.
            bool last = i + 1 == accesses.size() ||
                        (accesses[i + 1].port != 0x42 && accesses[i + 1].port != 0x43 &&
                         accesses[i + 1].port != 0x61);
            if (in_wait && last) {
                // Adding bus_ns makes the last access count in full.
                waits.push_back(a.ns + board().bus_ns() - begin);
                in_wait = false;
            }
        }
        ASSERT_EQ(waits.size(), c.units);
        uint64_t waited = 0;
        for (uint64_t ns : waits) {
            EXPECT_GE(ns, 11'300u);  // 27 counts of the timer: 11.3 microseconds
            EXPECT_LE(ns, 30'000u);  // with the loop's port accesses; a second unit is more
            waited += ns;
        }
        // Spans the first to the last access, so it also holds the line writes and samples between
        // the waits.
        uint64_t total = accesses.back().ns + board().bus_ns() - accesses.front().ns;
        std::printf("%s: %zu ShortDelay units, %.1f us waited, %.1f us in all\n", c.name,
                    waits.size(), waited / 1000.0, total / 1000.0);
        RecordProperty(std::string(c.name) + "_virtual_ns", std::to_string(total));
    }
}

}  // namespace
