// Faults of the board, its TV encoder, its interval timer, its settings store and its memory
// figures, each driven through a display driver's session: Initialise, EnumerateModes,
// ValidateMode, SetMode, PropertyCall, TvControl, DisableMode and ReapplyMode. Every call must
// end within a bound of virtual time, port accesses and host time with its documented result,
// and the devices must show what the fault allows.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "board/miniport.h"
#include "board/tv_encoder.h"
#include "fixture.h"

namespace {

using testing_support::BoardTest;

// The slowest call of any scenario (an encoder that takes no byte makes every verified write
// retry 256 times, about a second per register) stays far below these. The host bound only
// catches a wait that never ends: it holds under valgrind too.
constexpr uint64_t kCallBoundNs = 10'000'000'000;
constexpr uint64_t kCallBoundAccesses = 10'000'000;
constexpr auto kCallBoundHost = std::chrono::seconds(60);
constexpr int32_t kTvRefused = static_cast<int32_t>(RUZIRU_TV_REFUSED);
constexpr uint32_t kEightMiB = 8u << 20;
constexpr uint32_t kMonitorAndEncoder = RUZIRU_DISPLAY_MONITOR | RUZIRU_DISPLAY_TV_ENCODER;
constexpr int32_t kAllModes = 162;     // 8 MiB, default masks, a monitor
constexpr int32_t kOtherMemory = 143;  // any memory size but exactly 8 MiB
constexpr int32_t kTvModes = 18;       // no monitor: the TV rows of group 0x04
constexpr int32_t kMonitor640 = 25;    // 640 x 480 at 60 Hz, monitor row
constexpr int32_t kTv640 = 24;         // 640 x 480 at 60 Hz, TV group 0x04
constexpr uint32_t kBrightness = 8;    // property numbers
constexpr uint32_t kRefreshRate = 14;
constexpr uint32_t kTuningItems = 20;

struct Scenario {
    const char* name;
    std::function<void(board::BoardOptions&)> fault;
    std::optional<uint32_t> reserved_bytes;  // SetMemoryReservation before the mode calls
    bool wrong_handle = false;               // InitRecord names another miniport
    // What the session must report.
    uint32_t display_flags;
    uint32_t memory_size;
    int32_t modes;     // EnumerateModes
    int32_t validate;  // ValidateMode 800 x 600 x 16 at 60 Hz
    int32_t set_row;   // SetMode 640 x 480 x 8 with no refresh; -1 when it must fail
    int32_t tv;        // TvControl get of code 1, then set of code 11
    int32_t tv_query;  // the brightness property's OpQuery
    int32_t refresh;   // the refresh-rate property's OpGet for 640 x 480 x 8
    // The devices afterwards, where the fault decides what they hold.
    std::function<void(board::Board&)> devices;
};

void PrintTo(const Scenario& s, std::ostream* os) {
    *os << s.name;
}

auto Memory(uint32_t bytes) {
    return [bytes](board::BoardOptions& o) { o.memory_size = bytes; };
}
void NoFault(board::BoardOptions&) {}

// clang-format off
const Scenario kScenarios[] = {
    // name, fault, reserved bytes, wrong handle,
    // display flags, memory size, modes, ValidateMode, SetMode row, TvControl, brightness
    // OpQuery, refresh OpGet, devices afterwards
    {"NoTvEncoder", [](auto& o) { o.tv_encoder = false; }, {}, false,
     RUZIRU_DISPLAY_MONITOR, kEightMiB, kAllModes, 0, kMonitor640, kTvRefused, 0, 1,
     [](board::Board& b) { EXPECT_EQ(b.encoder().writes() + b.encoder().reads(), 0u); }},
    {"EncoderDoesNotAcknowledge", [](auto& o) { o.tv_fault = {board::TvFaultKind::Nak, 0}; },
     {}, false,
     kMonitorAndEncoder, kEightMiB, kAllModes, 0, kMonitor640, 1, 2, 1,
     [](board::Board& b) { EXPECT_EQ(b.encoder().writes(), 0u); }},
    {"EncoderForgetsOutputRegister",
     [](auto& o) { o.tv_fault = {board::TvFaultKind::Forget, 8}; }, {}, false,
     kMonitorAndEncoder, kEightMiB, kAllModes, 0, kMonitor640, 1, 2, 1,
     [](board::Board& b) { EXPECT_EQ(b.encoder().registers()[8], 0); }},
    {"DataLineHeldLow", [](auto& o) { o.tv_fault = {board::TvFaultKind::SdaLow, 0}; }, {}, false,
     RUZIRU_DISPLAY_MONITOR, kEightMiB, kAllModes, 0, kMonitor640, kTvRefused, 0, 1,
     [](board::Board& b) { EXPECT_EQ(b.encoder().writes(), 0u); }},
    {"NoMonitor", [](auto& o) { o.monitor = false; }, {}, false,
     RUZIRU_DISPLAY_TV_ENCODER, kEightMiB, kTvModes, 0, kTv640, 1, 1, 1,
     [](board::Board& b) {
         EXPECT_EQ(b.miniport().state() & 0x01, 0x01);
         EXPECT_EQ(b.miniport().store().number("TvBrightness"), 61u);
     }},
    {"DisplayNeverLeavesBlanking", [](auto& o) { o.blanking_stuck = true; }, {}, false,
     kMonitorAndEncoder, kEightMiB, kAllModes, 0, kMonitor640, 1, 2, 1, nullptr},
    {"StoreRefusesReads",
     [](auto& o) { o.store_fault = board::StoreFault::Reads; o.memory_size = 4u << 20; }, {},
     false,
     kMonitorAndEncoder, kEightMiB, kAllModes, 0, kMonitor640, 1, 2, 1, nullptr},
    {"StoreRefusesWrites", [](auto& o) { o.store_fault = board::StoreFault::Writes; }, {}, false,
     kMonitorAndEncoder, kEightMiB, kAllModes, 0, kMonitor640, 1, 2, 1,
     [](board::Board& b) {
         EXPECT_FALSE(b.miniport().store().bytes("MODES_USED\\640x480x8"));
         EXPECT_FALSE(b.miniport().store().bytes("TvBrightness"));
     }},
    {"MemorySizeZero", Memory(0), {}, false,
     kMonitorAndEncoder, 0, kOtherMemory, RuziruFailed, -1, 1, 2, 4,
     [](board::Board& b) { EXPECT_TRUE(b.miniport().mode_sets().empty()); }},
    {"MemorySizeOne", Memory(1), {}, false,
     kMonitorAndEncoder, 1, kOtherMemory, RuziruFailed, -1, 1, 2, 4, nullptr},
    {"MemorySizeAllOnes", Memory(0xFFFFFFFF), {}, false,
     kMonitorAndEncoder, 0xFFFFFFFF, kOtherMemory, 0, kMonitor640, 1, 2, 1, nullptr},
    {"ReservedBytesEqualMemory", NoFault, kEightMiB, false,
     kMonitorAndEncoder, kEightMiB, kAllModes, RuziruFailed, -1, 1, 2, 4, nullptr},
    {"ReservedBytesAboveMemory", NoFault, 0xFFFFFFFF, false,
     kMonitorAndEncoder, kEightMiB, kAllModes, RuziruFailed, -1, 1, 2, 4, nullptr},
    {"TimerStandsStill", [](auto& o) { o.timer_fault = board::TimerFault::Frozen; }, {}, false,
     kMonitorAndEncoder, kEightMiB, kAllModes, 0, kMonitor640, 1, 2, 1,
     [](board::Board& b) { EXPECT_GT(b.encoder().writes(), 0u); }},
    {"TimerRunsBackwards", [](auto& o) { o.timer_fault = board::TimerFault::Backwards; }, {},
     false,
     kMonitorAndEncoder, kEightMiB, kAllModes, 0, kMonitor640, 1, 2, 1,
     [](board::Board& b) { EXPECT_GT(b.encoder().writes(), 0u); }},
    // Without a monitor the mode set is a TV mode's: thousands of bus delays, all at their bound.
    {"TimerStandsStillOnATvMode",
     [](auto& o) { o.timer_fault = board::TimerFault::Frozen; o.monitor = false; }, {}, false,
     RUZIRU_DISPLAY_TV_ENCODER, kEightMiB, kTvModes, 0, kTv640, 1, 1, 1, nullptr},
    {"TimerRunsBackwardsOnATvMode",
     [](auto& o) { o.timer_fault = board::TimerFault::Backwards; o.monitor = false; }, {}, false,
     RUZIRU_DISPLAY_TV_ENCODER, kEightMiB, kTvModes, 0, kTv640, 1, 1, 1, nullptr},
    {"MiniportNeverAnswers", NoFault, {}, true,
     kMonitorAndEncoder, kEightMiB, kAllModes, 0, kMonitor640, 1, 2, 1,
     [](board::Board& b) { EXPECT_TRUE(b.miniport().requests().empty()); }},
};
// clang-format on

class FaultScenario : public BoardTest, public ::testing::WithParamInterface<Scenario> {
  protected:
    // One call, which must end within the bound.
    int32_t Timed(const char* what, uint32_t function, uint32_t argument, void* buffer) {
        const uint64_t start = board().now_ns();
        const uint64_t accesses = board().port_accesses();
        const auto host_start = std::chrono::steady_clock::now();
        const int32_t result = Call(function, argument, buffer);
        const uint64_t took = board().now_ns() - start;
        EXPECT_LE(took, kCallBoundNs) << what << " took too long";
        EXPECT_LE(board().port_accesses() - accesses, kCallBoundAccesses) << what;
        EXPECT_LE(std::chrono::steady_clock::now() - host_start, kCallBoundHost) << what;
        slowest_ns_ = std::max(slowest_ns_, took);
        return result;
    }

    // The slowest call's virtual time, in the test's XML or JSON report.
    void TearDown() override {
        RecordProperty("slowest_call_us", std::to_string(slowest_ns_ / 1000));
        BoardTest::TearDown();
    }

    // A property call with the operation and values from byte 8 on; the output is 32 bytes.
    int32_t Property(uint32_t number, uint16_t operation, std::vector<uint32_t> values,
                     uint16_t inputSize = 32) {
        uint32_t input[8] = {};
        input[0] = uint32_t{inputSize} << 16;  // bytes 2-3
        input[1] = operation;
        std::copy(values.begin(), values.end(), input + 2);
        uint32_t output[8] = {};
        PropertyRequest request{input, output, sizeof output};
        return Timed("PropertyCall", RuziruPropertyCall, number, &request);
    }

    int32_t Tv(uint32_t code, uint16_t operation, uint16_t value) {
        TvControlInput input{0, operation, value};
        uint16_t answer = 0xCDCD;
        TvControlRequest request{&input, &answer};
        return Timed("TvControl", RuziruTvControl, code, &request);
    }

    uint64_t slowest_ns_ = 0;
};

TEST_P(FaultScenario, EveryCallEndsWithItsDocumentedResult) {
    const Scenario& s = GetParam();
    board::BoardOptions options;
    s.fault(options);
    MakeBoard(options);

    InitRecord init{0, 0, board::Board::kMiniportHandle, 0};
    if (s.wrong_handle) init.MiniportHandle = board::Board::kMiniportHandle + 1;
    board().miniport().clear_requests();
    ASSERT_EQ(Timed("Initialise", RuziruInitialise, 0, &init), RuziruInitialised);
    EXPECT_EQ(context()->DisplayFlags, s.display_flags);
    EXPECT_EQ(context()->AdapterInfo.MemorySize, s.memory_size);

    if (s.reserved_bytes) {
        ReservationRecord reservation{0, *s.reserved_bytes};
        EXPECT_EQ(Timed("SetMemoryReservation", RuziruSetMemoryReservation, 0, &reservation),
                  RuziruDone);
    }
    std::vector<ModeDescriptor> descriptors(3 * 81);
    EXPECT_EQ(Timed("EnumerateModes", RuziruEnumerateModes,
                    static_cast<uint32_t>(descriptors.size() * sizeof(ModeDescriptor)),
                    descriptors.data()),
              s.modes);

    ModeRequest validate{800, 600, 16, 0, 0, 0, 60, 0};
    EXPECT_EQ(Timed("ValidateMode", RuziruValidateMode, 0, &validate), s.validate);

    ModeRequest set{640, 480, 8, 0, 0, 0, 0, 0};
    const int32_t setResult = Timed("SetMode", RuziruSetMode, 0, &set);
    if (s.set_row < 0) {
        EXPECT_EQ(setResult, RuziruFailed);
        EXPECT_EQ(context()->CurrentModeIndex, RUZIRU_MODE_NONE);
    } else {
        EXPECT_EQ(setResult, RuziruDone);
        EXPECT_EQ(context()->CurrentModeIndex, static_cast<uint32_t>(s.set_row));
    }

    EXPECT_EQ(Property(kBrightness, OpQuery, {}), s.tv_query);
    EXPECT_EQ(Property(kBrightness, OpStoreDefault, {10}), s.tv == kTvRefused ? 0 : 1);
    EXPECT_EQ(Property(kRefreshRate, OpGet, {640, 480, 8}), s.refresh);
    EXPECT_EQ(Property(kTuningItems, OpQuery, {}, 8), 1);

    EXPECT_EQ(Tv(1, 0, 0), s.tv);
    EXPECT_EQ(Tv(11, 1, 1), s.tv);
    EXPECT_EQ(Timed("DisableMode", RuziruDisableMode, 0, nullptr), RuziruDone);
    EXPECT_EQ(Timed("ReapplyMode", RuziruReapplyMode, 0, nullptr),
              s.set_row < 0 ? RuziruFailed : RuziruDone);
    if (s.devices) s.devices(board());
}

INSTANTIATE_TEST_SUITE_P(FaultScenarios, FaultScenario, ::testing::ValuesIn(kScenarios),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
