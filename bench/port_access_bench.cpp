// The board's host cost of one port access with the trace off: the platform function, the
// board's port decode, the device and the virtual clock, for the accesses a mode set makes
// most (CRTC index and data, the bus line registers behind them, the interval timer, the
// register window).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench_support.h"
#include "platform/platform.h"

namespace {

void CrtcIndexWrite(benchmark::State& state) {
    bench_support::InitialisedBoard b;
    for (auto _ : state)
        PortWrite8(0x3D4, 0x11);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CrtcIndexWrite);

void CrtcDataRead(benchmark::State& state) {
    bench_support::InitialisedBoard b;
    PortWrite8(0x3D4, 0x11);
    for (auto _ : state)
        benchmark::DoNotOptimize(PortRead8(0x3D5));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CrtcDataRead);

// CRTC 0x3F drives the two-wire bus: every write reaches the bus and the encoder.
void BusLineWrite(benchmark::State& state) {
    bench_support::InitialisedBoard b;
    PortWrite8(0x3D4, 0x3F);
    uint8_t lines = 0x31;
    for (auto _ : state) {
        PortWrite8(0x3D5, lines);
        lines ^= 0x20;  // toggles the clock line
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BusLineWrite);

// CRTC 0x3E reads the data line as the bus holds it.
void BusSenseRead(benchmark::State& state) {
    bench_support::InitialisedBoard b;
    PortWrite8(0x3D4, 0x3E);
    for (auto _ : state)
        benchmark::DoNotOptimize(PortRead8(0x3D5));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BusSenseRead);

// A short delay's timer work: the counter loaded, then four polls of latch, low byte and high
// byte; fifteen accesses an iteration.
void TimerLoadAndPoll(benchmark::State& state) {
    bench_support::InitialisedBoard b;
    for (auto _ : state) {
        PortWrite8(0x43, 0xB6);
        PortWrite8(0x42, 0xFF);
        PortWrite8(0x42, 0xFF);
        for (int poll = 0; poll < 4; ++poll) {
            PortWrite8(0x43, 0x80);
            benchmark::DoNotOptimize(PortRead8(0x42));
            benchmark::DoNotOptimize(PortRead8(0x42));
        }
    }
    state.SetItemsProcessed(15 * state.iterations());
}
BENCHMARK(TimerLoadAndPoll);

// A 32-bit read of the register window with the read mode selected.
void WindowRead(benchmark::State& state) {
    bench_support::InitialisedBoard b;
    PortWrite8(0x3D4, 0x38);
    PortWrite8(0x3D5, 0x03);
    PortWrite32(0x3D0, 0x680508);
    PortWrite8(0x3D5, 0x05);
    for (auto _ : state)
        benchmark::DoNotOptimize(PortRead32(0x3D0));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(WindowRead);

}  // namespace
