// The GTF generator next to its peer, libxcvt's CVT computation, timed in turn in one benchmark
// so that both sides see the same machine: every GTF row of the mode table and 640 x 480 at 50
// and 60 Hz (rows the table serves from stored records), and a grid of widths and rates. The
// peer is given the lines GTF computes (the doubled height of a double-scanned row) and its
// result is freed, as its callers must. Each reports the host CPU time a call of either side
// and their ratio, GTF over CVT.
#include <benchmark/benchmark.h>

#if RUZIRU_HAVE_XCVT

#include <libxcvt/libxcvt.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "modes/mode_table.h"
#include "timing/gtf.h"

namespace {

using bench_support::Opaque;

struct GtfCase {
    uint32_t width;
    uint32_t height;
    uint32_t refresh;
    uint32_t doubleScan;
};

std::vector<GtfCase> TableCases() {
    std::vector<GtfCase> cases;
    for (const ruziru::ModeEntry& row : ruziru::ModeTable)
        if (ruziru::IsGtf(row))
            cases.push_back(
                {row.Width, row.Height, row.Refresh, ruziru::IsDoubleScan(row) ? 1u : 0u});
    cases.push_back({640, 480, 50, 0});
    cases.push_back({640, 480, 60, 0});
    return cases;
}

const std::vector<GtfCase>& Cases() {
    static const std::vector<GtfCase> cases = TableCases();
    return cases;
}

// Widths 640 to 2048 in steps of 64, three quarters as high, at six rates.
const std::vector<GtfCase>& GridCases() {
    static const std::vector<GtfCase> cases = [] {
        std::vector<GtfCase> grid;
        for (uint32_t width = 640; width <= 2048; width += 64)
            for (uint32_t refresh : {50u, 60u, 75u, 85u, 100u, 120u})
                grid.push_back({width, width * 3 / 4, refresh, 0});
        return grid;
    }();
    return cases;
}

std::string Label(const GtfCase& c) {
    return std::to_string(c.width) + "x" + std::to_string(c.height) + "@" +
           std::to_string(c.refresh) + (c.doubleScan != 0 ? " double scan" : "");
}

uint64_t ThreadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

// Host CPU time of `calls` GTF computations of one case.
uint64_t TimeGtf(const GtfCase& c, int calls) {
    TimingContext context{};
    TimingRecord timing{};
    const uint64_t start = ThreadCpuNs();
    for (int i = 0; i < calls; ++i) {
        const uint32_t result =
            ruziru::GenerateGtfTiming(&context, timing, Opaque(c.width), Opaque(c.height), 0,
                                      Opaque(c.refresh), Opaque(c.doubleScan));
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(std::as_const(timing));
    }
    return ThreadCpuNs() - start;
}

uint64_t TimeLibxcvt(const GtfCase& c, int calls) {
    const int lines = static_cast<int>(c.doubleScan != 0 ? c.height * 2 : c.height);
    const uint64_t start = ThreadCpuNs();
    for (int i = 0; i < calls; ++i) {
        libxcvt_mode_info* mode =
            libxcvt_gen_mode_info(Opaque(static_cast<int>(c.width)), Opaque(lines),
                                  static_cast<float>(Opaque(c.refresh)), false, false);
        benchmark::DoNotOptimize(std::as_const(*mode));
        std::free(mode);
    }
    return ThreadCpuNs() - start;
}

// Both sides run batches in turn; the batch is long enough that reading the thread's CPU
// clock around it costs under one per cent of it.
constexpr int kBatch = 1000;

void GtfAgainstLibxcvt(benchmark::State& state) {
    const GtfCase& c = Cases().at(static_cast<size_t>(state.range(0)));
    state.SetLabel(Label(c));
    uint64_t gtfNs = 0;
    uint64_t cvtNs = 0;
    for (auto _ : state) {
        gtfNs += TimeGtf(c, kBatch);
        cvtNs += TimeLibxcvt(c, kBatch);
    }
    const double calls = static_cast<double>(state.iterations()) * kBatch;
    state.counters["gtf_ns"] = static_cast<double>(gtfNs) / calls;
    state.counters["libxcvt_ns"] = static_cast<double>(cvtNs) / calls;
    state.counters["ratio"] = static_cast<double>(gtfNs) / static_cast<double>(cvtNs);
}
BENCHMARK(GtfAgainstLibxcvt)->DenseRange(0, static_cast<int>(Cases().size()) - 1);

// The grid's ratios, each from the sums of all its batches: their median and their worst.
constexpr int kGridBatch = 100;

void GtfGridAgainstLibxcvt(benchmark::State& state) {
    const std::vector<GtfCase>& grid = GridCases();
    std::vector<uint64_t> gtfNs(grid.size());
    std::vector<uint64_t> cvtNs(grid.size());
    for (auto _ : state) {
        for (size_t i = 0; i < grid.size(); ++i) {
            gtfNs[i] += TimeGtf(grid[i], kGridBatch);
            cvtNs[i] += TimeLibxcvt(grid[i], kGridBatch);
        }
    }
    std::vector<double> ratios(grid.size());
    for (size_t i = 0; i < grid.size(); ++i)
        ratios[i] = static_cast<double>(gtfNs[i]) / static_cast<double>(cvtNs[i]);
    const size_t worst =
        static_cast<size_t>(std::max_element(ratios.begin(), ratios.end()) - ratios.begin());
    state.SetLabel("worst " + Label(grid[worst]));
    const double worstRatio = ratios[worst];
    std::nth_element(ratios.begin(),
                     ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2), ratios.end());
    state.counters["cases"] = static_cast<double>(grid.size());
    state.counters["median_ratio"] = ratios[ratios.size() / 2];
    state.counters["worst_ratio"] = worstRatio;
}
BENCHMARK(GtfGridAgainstLibxcvt)->Unit(benchmark::kMillisecond);

}  // namespace

#endif
