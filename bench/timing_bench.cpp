// The timing computations of a mode set: the GTF generator for GTF rows of the mode table
// (with its synthesiser search), next to libxcvt's CVT computation of the same mode as the
// peer; the synthesiser search alone; the CRTC image encoder.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <utility>

#include "bench_support.h"
#include "hw/crtc_register_map.h"
#include "modes/timing_records.h"
#include "timing/crtc_encoding.h"
#include "timing/gtf.h"
#include "timing/pll.h"

#if RUZIRU_HAVE_XCVT
#include <libxcvt/libxcvt.h>
#endif

namespace {

using bench_support::Opaque;

struct GtfRow {
    const char* label;
    uint32_t width;
    uint32_t height;
    uint32_t refresh;
};

// 960 x 720 at 60 Hz settles on its first clock; 1600 x 1200 at 85 Hz wants more than the
// synthesiser makes and is computed a second time for the clock it gets.
// clang-format off
constexpr GtfRow kGtfRows[] = {
    {"960x720@60",   960,  720, 60},
    {"1600x1200@85", 1600, 1200, 85},
};
// clang-format on

void GenerateGtfTiming(benchmark::State& state) {
    const GtfRow& row = kGtfRows[state.range(0)];
    state.SetLabel(row.label);
    TimingContext context{};
    TimingRecord timing{};
    for (auto _ : state) {
        const uint32_t result = ruziru::GenerateGtfTiming(
            &context, timing, Opaque(row.width), Opaque(row.height), 0, Opaque(row.refresh), 0);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(std::as_const(timing));
    }
    state.counters["pixel_clock_hz"] = timing.PixelClock;
}
BENCHMARK(GenerateGtfTiming)->DenseRange(0, 1);

#if RUZIRU_HAVE_XCVT
// The peer: libxcvt's CVT timing for the same mode, its result freed as its callers must.
void LibxcvtGenModeInfo(benchmark::State& state) {
    const GtfRow& row = kGtfRows[state.range(0)];
    state.SetLabel(row.label);
    uint64_t dot_clock = 0;
    for (auto _ : state) {
        libxcvt_mode_info* mode = libxcvt_gen_mode_info(
            Opaque(static_cast<int>(row.width)), Opaque(static_cast<int>(row.height)),
            static_cast<float>(Opaque(row.refresh)), false, false);
        benchmark::DoNotOptimize(std::as_const(*mode));
        dot_clock = mode->dot_clock;
        std::free(mode);
    }
    state.counters["pixel_clock_hz"] = static_cast<double>(dot_clock * 1000);
}
BENCHMARK(LibxcvtGenModeInfo)->DenseRange(0, 1);
#endif

// The synthesiser search for 65 MHz, and for the clocks of 640 x 480 at 60 Hz (near the bottom
// of its post-divider band, where most values of M are tried) and 960 x 720 at 60 Hz.
void SearchPllCoefficients(benchmark::State& state) {
    uint32_t m = 0, n = 0, p = 0;
    for (auto _ : state) {
        uint32_t frequency = Opaque(static_cast<uint32_t>(state.range(0)));
        const uint32_t result = ruziru::SearchPllCoefficients(frequency, m, n, p);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(std::as_const(frequency));
    }
    state.counters["pll_word"] = ruziru::PllWord(m, n, p);
}
BENCHMARK(SearchPllCoefficients)->Arg(65000000)->Arg(23996000)->Arg(55787000);

// 800 x 600 at 60 Hz, the stored record 25.
void EncodeCrtcImage(benchmark::State& state) {
    const TimingRecord& timing = ruziru::TimingRecords[25];
    ruziru::CrtcImage image{};
    for (auto _ : state) {
        const uint32_t result = ruziru::EncodeCrtcImage(*Opaque(&timing), image);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(std::as_const(image));
    }
}
BENCHMARK(EncodeCrtcImage);

}  // namespace
