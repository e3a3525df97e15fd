#include "board_replay.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <vector>

#include "board_script.h"

namespace ruziru_qemu {

namespace {

struct ReadOverride {
    uint32_t step;
    size_t index;  // among the step's accesses
    uint32_t value;
};

// The replay in force, while the board runs the script.
std::vector<ReadOverride> g_overrides;
uint32_t g_step = 0;
size_t g_index = 0;

void StepBegins(uint32_t step) {
    g_step = step;
    g_index = 0;
}

template <typename T>
T Replayed(uint16_t port, T value) {
    const size_t index = g_index;
    if (SharedPort(port)) ++g_index;
    for (const ReadOverride& o : g_overrides)
        if (o.step == g_step && o.index == index) return static_cast<T>(o.value);
    return value;
}

void Counted(uint16_t port) {
    if (SharedPort(port)) ++g_index;
}

ScriptRun Run(const board::BoardOptions& options, std::vector<ReadOverride> overrides) {
    g_overrides = std::move(overrides);
    SetStepHook(StepBegins);
    ScriptRun run = RunScriptOnBoard(options);
    SetStepHook(nullptr);
    g_overrides.clear();
    return run;
}

// The same parting in another comparison of the same step: the same paths.
const Divergence* Find(const TraceComparison& comparison, const Divergence& parting) {
    for (const Divergence& d : comparison.divergences)
        if (d.step == parting.step && d.ours == parting.ours && d.theirs == parting.theirs)
            return &d;
    return nullptr;
}

// The first differing single read of the step before the board's part of the parting, past
// those already given.
const ReadComparison* FirstDifferingRead(const TraceComparison& comparison, const Divergence& d,
                                         const std::vector<ReadOverride>& given) {
    for (const ReadComparison& read : comparison.reads) {
        if (read.step != d.step || read.agree || read.our_index == SIZE_MAX) continue;
        if (read.our_index >= d.our_from) break;
        const bool already = std::any_of(given.begin(), given.end(), [&](const ReadOverride& o) {
            return o.step == read.step && o.index == read.our_index;
        });
        if (!already) return &read;
    }
    return nullptr;
}

// The causes found, by the parting, the board's options and the emulator's accesses in the
// parting's step: a replay costs a run of the whole script on the board per read it gives.
std::map<std::string, std::string> g_causes;

std::string MemoKey(const board::BoardOptions& options, const ScriptRun& machine,
                    const Divergence& parting) {
    std::string key =
        fmt::format("{}|{}|{}|{}|{}|{}|", parting.step, parting.ours, parting.theirs,
                    options.tv_encoder, options.monitor, static_cast<int>(options.power_on));
    for (const StepAccess& a : machine.accesses)
        if (a.step == parting.step)
            key += fmt::format("{}{}{:x}={:x};", a.write ? 'w' : 'r', a.bits, a.port, a.value);
    return key;
}

}  // namespace

TraceComparison CompareWithReplay(const board::BoardOptions& options, const ScriptRun& machine) {
    TraceComparison comparison = CompareRuns(Run(options, {}), machine);
    for (Divergence& parting : comparison.divergences) {
        parting.cause.clear();
        // A parting already replayed on the same options and the same accesses of its step.
        const std::string memo = MemoKey(options, machine, parting);
        if (const auto found = g_causes.find(memo); found != g_causes.end()) {
            parting.cause = found->second;
            continue;
        }
        // Give the board the emulator's values one differing read after another, each found
        // in the replay before, until the parting is gone; bounded by the reads before it.
        std::vector<ReadOverride> given;
        TraceComparison current = comparison;
        for (const Divergence* still = &parting; still != nullptr;) {
            const ReadComparison* read = FirstDifferingRead(current, *still, given);
            if (read == nullptr) break;
            given.push_back({read->step, read->our_index, read->their_value});
            const std::string key = read->key;
            current = CompareRuns(Run(options, given), machine);
            still = Find(current, parting);
            if (still == nullptr) parting.cause = key;
        }
        g_causes[memo] = parting.cause;
    }
    return comparison;
}

}  // namespace ruziru_qemu

// The library's port functions on the board, with the replayed reads put in.
extern "C" {
uint8_t __real_PortRead8(uint16_t port);
void __real_PortWrite8(uint16_t port, uint8_t value);
void __real_PortWrite16(uint16_t port, uint16_t value);
uint32_t __real_PortRead32(uint16_t port);
void __real_PortWrite32(uint16_t port, uint32_t value);

uint8_t __wrap_PortRead8(uint16_t port) {
    return ruziru_qemu::Replayed(port, __real_PortRead8(port));
}
uint32_t __wrap_PortRead32(uint16_t port) {
    return ruziru_qemu::Replayed(port, __real_PortRead32(port));
}
void __wrap_PortWrite8(uint16_t port, uint8_t value) {
    ruziru_qemu::Counted(port);
    __real_PortWrite8(port, value);
}
void __wrap_PortWrite16(uint16_t port, uint16_t value) {
    ruziru_qemu::Counted(port);
    __real_PortWrite16(port, value);
}
void __wrap_PortWrite32(uint16_t port, uint32_t value) {
    ruziru_qemu::Counted(port);
    __real_PortWrite32(port, value);
}
}
