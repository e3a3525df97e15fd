// Whole mode sets on the board, as the display driver makes them through RUZIRU2: a monitor
// mode (800 x 600 x 16 at 60 Hz on a board with a monitor and the TV encoder, which is loaded
// for every mode) and a TV mode (640 x 480 x 8 at 60 Hz on a board with the encoder and no
// monitor). Besides the host time, each reports per mode set the port accesses the board
// counted (the library's, plus the register writes of the miniport's firmware mode set), the
// virtual time they took, and how much faster than real time the board ran.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench_support.h"

namespace {

struct ModeSetCase {
    const char* label;
    bool monitor;
    ModeRequest request;
};

// clang-format off
constexpr ModeSetCase kModeSets[] = {
    {"monitor 800x600x16@60", true,  {800, 600, 16, 0, 0, 0, 60, 0}},
    {"TV 640x480x8@60",       false, {640, 480, 8, 0, 0, 0, 60, 0}},
};
// clang-format on

void SetMode(benchmark::State& state) {
    const ModeSetCase& c = kModeSets[state.range(0)];
    state.SetLabel(c.label);
    board::BoardOptions options;
    options.monitor = c.monitor;
    bench_support::InitialisedBoard b(options);
    board::Board& board = b.board();

    const uint64_t accesses_before = board.port_accesses();
    const uint64_t ns_before = board.now_ns();
    uint64_t iteration = 0;
    for (auto _ : state) {
        ModeRequest request = c.request;
        if (RUZIRU2(b.context(), RuziruSetMode, 0, &request) < 0) {
            state.SkipWithError("SetMode failed");
            break;
        }
        b.TrimRequestLog(state, ++iteration);
    }
    const double accesses = static_cast<double>(board.port_accesses() - accesses_before);
    const double virtual_seconds = static_cast<double>(board.now_ns() - ns_before) * 1e-9;
    using benchmark::Counter;
    state.counters["port_accesses"] = Counter(accesses, Counter::kAvgIterations);
    state.counters["virtual_s"] = Counter(virtual_seconds, Counter::kAvgIterations);
    // Virtual seconds per host second, and host seconds per port access.
    state.counters["virtual_per_host"] = Counter(virtual_seconds, Counter::kIsRate);
    state.counters["host_s_per_access"] = Counter(accesses, Counter::kIsRate | Counter::kInvert);
}
BENCHMARK(SetMode)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

}  // namespace
