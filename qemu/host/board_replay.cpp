#include "board_replay.h"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "board_script.h"

namespace ruziru_qemu {

namespace {

// The replay in force, while the board runs the script.
struct Replay {
    std::vector<std::vector<StepAccess>> steps;  // the emulator's accesses by step
    uint32_t step = 0;
    size_t index = 0;     // the library's accesses so far in the step
    bool parted = false;  // the library left the emulator's accesses in this step
    bool active = false;
    uint32_t bound = kReplayAccessBound;
    std::string bounded;  // where a step passed the bound, when one did
};
Replay g_replay;

void StepBegins(uint32_t step) {
    g_replay.step = step;
    g_replay.index = 0;
    g_replay.parted = false;
}

// The emulator's access at the library's next one, when the two still have the same shape.
const StepAccess* Next(bool write, uint8_t bits, uint16_t port) {
    Replay& r = g_replay;
    if (!r.active) return nullptr;  // a run of the board's own outside the comparison
    const size_t index = r.index++;
    if (r.index > r.bound && r.bounded.empty()) {
        // No exception can pass the library's frames (built without them): the trace stops
        // here, the library's own bounds end its loops, and the run fails after it.
        r.bounded = fmt::format(
            "step {}: the board's run passed {} accesses in one step (at {}{} {:#x}), where the "
            "emulator made {}",
            r.step, r.bound, write ? "out" : "in", bits, port,
            r.step < r.steps.size() ? r.steps[r.step].size() : 0);
        StopBoardTrace();
    }
    if (r.parted || r.step >= r.steps.size() || index >= r.steps[r.step].size()) {
        r.parted = true;
        return nullptr;
    }
    const StepAccess& a = r.steps[r.step][index];
    if (a.write != write || a.bits != bits || a.port != port) {
        r.parted = true;
        return nullptr;
    }
    return &a;
}

template <typename T>
T Given(uint16_t port, T value) {
    const StepAccess* a = Next(false, sizeof(T) * 8, port);
    return a != nullptr ? static_cast<T>(a->value) : value;
}

}  // namespace

ScriptRun RunGivenReads(const board::BoardOptions& options, const ScriptRun& emulator,
                        uint32_t bound) {
    g_replay = {};
    g_replay.bound = bound;
    for (const StepAccess& a : emulator.accesses) {
        if (a.step >= g_replay.steps.size()) g_replay.steps.resize(a.step + 1);
        g_replay.steps[a.step].push_back(a);
    }
    g_replay.active = true;
    SetStepHook(StepBegins);
    struct Restore {
        ~Restore() {
            SetStepHook(nullptr);
            g_replay = {};
        }
    } restore;
    ScriptRun run = RunScriptOnBoard(options);
    if (!g_replay.bounded.empty()) throw ReplayBoundError(g_replay.bounded);
    return run;
}

TraceComparison CompareWithReplay(const board::BoardOptions& options, const ScriptRun& emulator) {
    TraceComparison comparison =
        CompareRuns(RunGivenReads(options, emulator), emulator, options.bus_ns);
    // The board on its own: given no read, it answers each for itself, as bounded.
    FindOwnPaths(RunGivenReads(options, {}), emulator, comparison);
    return comparison;
}

}  // namespace ruziru_qemu

// The library's port functions on the board, with the emulator's reads put in.
extern "C" {
uint8_t __real_PortRead8(uint16_t port);
void __real_PortWrite8(uint16_t port, uint8_t value);
void __real_PortWrite16(uint16_t port, uint16_t value);
uint32_t __real_PortRead32(uint16_t port);
void __real_PortWrite32(uint16_t port, uint32_t value);

uint8_t __wrap_PortRead8(uint16_t port) {
    return ruziru_qemu::Given(port, __real_PortRead8(port));
}
uint32_t __wrap_PortRead32(uint16_t port) {
    return ruziru_qemu::Given(port, __real_PortRead32(port));
}
void __wrap_PortWrite8(uint16_t port, uint8_t value) {
    ruziru_qemu::Next(true, 8, port);
    __real_PortWrite8(port, value);
}
void __wrap_PortWrite16(uint16_t port, uint16_t value) {
    ruziru_qemu::Next(true, 16, port);
    __real_PortWrite16(port, value);
}
void __wrap_PortWrite32(uint16_t port, uint32_t value) {
    ruziru_qemu::Next(true, 32, port);
    __real_PortWrite32(port, value);
}
}
