// Whole mode sets on the board, as the display driver makes them through RUZIRU2: a monitor
// mode (800 x 600 x 16 at 60 Hz on a board with a monitor and the TV encoder, which is loaded
// for every mode) and a TV mode (640 x 480 x 8 at 60 Hz on a board with the encoder and no
// monitor). SetMode calls the built-in library; SetModeThroughDll the same two through the nt
// build's ruziru.dll, hosted as `--library` hosts it, its port instructions patched to thunks on
// their first access (the trap takes only those first accesses). Only a 32-bit x86 build can
// run the image; the DLL is the one the i386 tests use (the CMake variable RUZIRU_NT_LIBRARY,
// build/nt/ruziru.dll by default). Besides the host time, each reports per mode set the port
// accesses the board counted (the library's, plus the register writes of the miniport's
// firmware mode set), the virtual time they took, and how much faster than real time the board
// ran.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "bench_support.h"
#include "loader/hosted_library.h"

namespace {

void MeasureModeSets(benchmark::State& state, const std::optional<std::string>& dll_path) {
    const bench_support::ModeSetCase& c = bench_support::kModeSets[state.range(0)];
    state.SetLabel(dll_path ? std::string("DLL, ") + c.label : c.label);
    board::BoardOptions options;
    options.monitor = c.monitor;
    std::optional<bench_support::InitialisedBoard> initialised;
    try {
        initialised.emplace(options, dll_path);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    bench_support::InitialisedBoard& b = *initialised;
    board::Board& board = b.board();
    // One mode set first, outside the measure: with the DLL, it patches the port sites.
    ModeRequest first = c.request;
    b.Call(RuziruSetMode, 0, &first);

    const uint64_t accesses_before = board.port_accesses();
    const uint64_t ns_before = board.now_ns();
    uint64_t iteration = 0;
    for (auto _ : state) {
        ModeRequest request = c.request;
        if (b.Call(RuziruSetMode, 0, &request) < 0) {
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
    if (const loader::HostedLibrary* hosted = b.library().hosted())
        state.counters["patched_sites"] = static_cast<double>(hosted->patched_sites().size());
}

void SetMode(benchmark::State& state) {
    MeasureModeSets(state, std::nullopt);
}
BENCHMARK(SetMode)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

#if defined(RUZIRU_BENCH_DLL)
void SetModeThroughDll(benchmark::State& state) {
    MeasureModeSets(state, RUZIRU_BENCH_DLL);
}
BENCHMARK(SetModeThroughDll)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
