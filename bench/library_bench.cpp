// The two mode sets of SetMode through the nt build's ruziru.dll, hosted as `--library` hosts
// it: the image's port instructions patched to thunks on their first access (the trap takes
// only those first accesses). Only a 32-bit x86 build can run the image; the DLL is the one the
// i386 tests use (RUZIRU_NT_LIBRARY, build/nt/ruziru.dll by default). Counters as SetMode's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <exception>
#include <memory>

#include "board/board.h"
#include "board/miniport.h"
#include "loader/hosted_library.h"
#include "loader/library.h"
#include "ruziru/ruziru.h"

#if defined(RUZIRU_BENCH_DLL)

namespace {

struct ModeSetCase {
    const char* label;
    bool monitor;
    ModeRequest request;
};

// clang-format off
constexpr ModeSetCase kModeSets[] = {
    {"DLL, monitor 800x600x16@60", true,  {800, 600, 16, 0, 0, 0, 60, 0}},
    {"DLL, TV 640x480x8@60",       false, {640, 480, 8, 0, 0, 0, 60, 0}},
};
// clang-format on

void SetModeThroughDll(benchmark::State& state) {
    const ModeSetCase& c = kModeSets[state.range(0)];
    state.SetLabel(c.label);
    board::BoardOptions options;
    options.monitor = c.monitor;
    board::Board board(options);
    board::Board::Attachment attachment(board);
    std::unique_ptr<loader::Library> library;
    try {
        library = loader::OpenLibrary(RUZIRU_BENCH_DLL);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    TimingContext context{};
    InitRecord init{0, 0, board::Board::kMiniportHandle, 0};
    if (library->Call(&context, RuziruInitialise, 0, &init) != RuziruInitialised) {
        state.SkipWithError("Initialise failed on the virtual board");
        return;
    }
    // One mode set first, outside the measure: it patches the port sites.
    ModeRequest first = c.request;
    library->Call(&context, RuziruSetMode, 0, &first);

    const uint64_t accesses_before = board.port_accesses();
    const uint64_t ns_before = board.now_ns();
    uint64_t iteration = 0;
    for (auto _ : state) {
        ModeRequest request = c.request;
        if (library->Call(&context, RuziruSetMode, 0, &request) < 0) {
            state.SkipWithError("SetMode failed");
            break;
        }
        if ((++iteration & 0xFFF) == 0) {
            state.PauseTiming();
            board.miniport().clear_requests();
            state.ResumeTiming();
        }
    }
    const double accesses = static_cast<double>(board.port_accesses() - accesses_before);
    const double virtual_seconds = static_cast<double>(board.now_ns() - ns_before) * 1e-9;
    using benchmark::Counter;
    state.counters["port_accesses"] = Counter(accesses, Counter::kAvgIterations);
    state.counters["virtual_s"] = Counter(virtual_seconds, Counter::kAvgIterations);
    state.counters["virtual_per_host"] = Counter(virtual_seconds, Counter::kIsRate);
    state.counters["host_s_per_access"] = Counter(accesses, Counter::kIsRate | Counter::kInvert);
    if (const loader::HostedLibrary* hosted = library->hosted())
        state.counters["patched_sites"] = static_cast<double>(hosted->patched_sites().size());
}
BENCHMARK(SetModeThroughDll)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

}  // namespace

#endif
