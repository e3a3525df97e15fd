// A yardstick for the figures of a run: a chain of dependent additions takes one clock cycle
// each on the x86 cores we run on, so its rate is the clock the benchmarks got. On a loaded or
// throttled machine every other figure moves with it.
#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

void DependentAdds(benchmark::State& state) {
    constexpr int kAdds = 1000;
    uintptr_t x = 0;  // a register of either width
    for (auto _ : state) {
        for (int i = 0; i < kAdds; i += 4)
            asm volatile("add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0" : "+r"(x));
    }
    benchmark::DoNotOptimize(static_cast<const uintptr_t&>(x));
    state.counters["clock"] = benchmark::Counter(static_cast<double>(state.iterations()) * kAdds,
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(DependentAdds);

}  // namespace
