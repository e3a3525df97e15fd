// The floor under a mode set's port accesses: the accesses of one mode set, recorded from the
// board's trace, replayed through a plain call and a switch on the port that keeps a byte of
// state per port and the virtual clock, and models nothing. SetMode's time an access over this
// one says how much the board's modelling and the library's own work add to the bare cost of
// making that many calls.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "bench_support.h"

namespace {

struct PlainBoard {
    uint64_t now_ns = 0;
    std::array<uint32_t, 8> latches{};
};

// The word a port keeps, for the ports a mode set uses. Inlined into each call, so that each is
// the one function it was measured as.
[[gnu::always_inline]] inline unsigned SlotOf(uint16_t port) {
    switch (port) {
        case 0x42:
            return 0;
        case 0x43:
            return 1;
        case 0x61:
            return 2;
        case 0x3C4:
        case 0x3C5:
            return 3;
        case 0x3C8:
        case 0x3C9:
            return 4;
        case 0x3D4:
            return 5;
        case 0x3D5:
            return 6;
        default:
            return 7;
    }
}

// A call per access, as the platform functions make one, and a switch on the ports a mode set
// uses; a write keeps its value and a read answers the last one.
[[gnu::noinline]] uint32_t PlainAccess(PlainBoard& board, const board::PortAccess& access) {
    board.now_ns += 1000;
    const unsigned slot = SlotOf(access.port);
    if (access.write) {
        board.latches[slot] = access.value;
        return 0;
    }
    return board.latches[slot];
}

// The same call in the platform functions' form: the port, the direction and the value as its
// arguments, the state reached through a global as theirs reach the attached board, and their
// calling convention (noipa): a 32-bit build passes the platform functions' arguments on the
// stack, where GCC passes PlainAccess's, a function local to this file, in registers.
PlainBoard* platform_board = nullptr;
[[gnu::noinline, gnu::noipa]] uint32_t PlatformAccess(uint16_t port, bool write, uint32_t value) {
    PlainBoard& board = *platform_board;
    board.now_ns += 1000;
    const unsigned slot = SlotOf(port);
    if (write) {
        board.latches[slot] = value;
        return 0;
    }
    return board.latches[slot];
}

// The accesses of one mode set of SetMode/0 or /1, recorded from the board's trace after one
// set that leaves the state SetMode's later sets start from; empty (the benchmark skipped) when
// the set fails.
std::vector<board::PortAccess> RecordedModeSet(benchmark::State& state) {
    const bench_support::ModeSetCase& c = bench_support::kModeSets[state.range(0)];
    state.SetLabel(c.label);
    board::BoardOptions options;
    options.monitor = c.monitor;
    bench_support::InitialisedBoard b(options);
    ModeRequest request = c.request;
    b.Call(RuziruSetMode, 0, &request);
    b.board().trace().set_recording(true);
    request = c.request;
    if (b.Call(RuziruSetMode, 0, &request) < 0) {
        state.SkipWithError("SetMode failed");
        return {};
    }
    b.board().trace().set_recording(false);
    return b.board().trace().recorded();
}

void CountAccesses(benchmark::State& state, size_t accesses) {
    const auto count = static_cast<double>(accesses);
    using benchmark::Counter;
    state.counters["port_accesses"] = count;
    state.counters["host_s_per_access"] = Counter(count * static_cast<double>(state.iterations()),
                                                  Counter::kIsRate | Counter::kInvert);
}

void ReplayFloor(benchmark::State& state) {
    const std::vector<board::PortAccess> accesses = RecordedModeSet(state);
    if (accesses.empty()) return;
    PlainBoard plain;
    for (auto _ : state) {
        uint32_t sum = 0;
        for (const board::PortAccess& access : accesses)
            sum += PlainAccess(plain, access);
        benchmark::DoNotOptimize(sum);
    }
    CountAccesses(state, accesses.size());
}
BENCHMARK(ReplayFloor)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

// The same replay through PlatformAccess.
void ReplayFloorPlatformCalls(benchmark::State& state) {
    const std::vector<board::PortAccess> accesses = RecordedModeSet(state);
    if (accesses.empty()) return;
    PlainBoard plain;
    platform_board = &plain;
    for (auto _ : state) {
        uint32_t sum = 0;
        for (const board::PortAccess& access : accesses)
            sum += PlatformAccess(access.port, access.write, access.value);
        benchmark::DoNotOptimize(sum);
    }
    platform_board = nullptr;
    CountAccesses(state, accesses.size());
}
BENCHMARK(ReplayFloorPlatformCalls)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

}  // namespace
