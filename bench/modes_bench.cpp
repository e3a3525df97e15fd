// The mode calls the display driver makes without touching the hardware: EnumerateModes with
// room for every descriptor, and MatchMode of a request the table serves as asked and of one
// it must change.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <utility>

#include "bench_support.h"
#include "modes/matching.h"

namespace {

void EnumerateModes(benchmark::State& state) {
    bench_support::InitialisedBoard b;
    std::array<ModeDescriptor, 256> descriptors{};
    const uint32_t size = sizeof descriptors;
    int32_t count = 0;
    uint64_t iteration = 0;
    for (auto _ : state) {
        count = b.Call(RuziruEnumerateModes, size, descriptors.data());
        benchmark::DoNotOptimize(std::as_const(count));
        benchmark::ClobberMemory();
        b.TrimRequestLog(state, ++iteration);
    }
    state.counters["descriptors"] = count;
}
BENCHMARK(EnumerateModes);

struct MatchCase {
    const char* label;
    ModeRequest request;
};

// clang-format off
constexpr MatchCase kMatchCases[] = {
    {"800x600x16@60 as asked",        {800, 600, 16, 0, 0, 0, 60, 0}},
    {"1000x700x32@0 changed to fit",  {1000, 700, 32, 0, 0, 0, 0, 0}},
};
// clang-format on

void MatchMode(benchmark::State& state) {
    bench_support::InitialisedBoard b;
    const MatchCase& c = kMatchCases[state.range(0)];
    state.SetLabel(c.label);
    int32_t row = -1;
    for (auto _ : state) {
        ModeRequest request = *bench_support::Opaque(&c.request);
        const int32_t result = ruziru::MatchMode(b.context(), row, request);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(std::as_const(request));
    }
    state.counters["row"] = row;
}
BENCHMARK(MatchMode)->DenseRange(0, 1);

}  // namespace
