// One run of the call script, on either machine: the JSON line of every step and every port
// access the library made, filed under its step.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ruziru_qemu {

struct StepAccess {
    uint32_t step;
    bool write;
    uint8_t bits;  // 8, 16 or 32
    uint16_t port;
    uint32_t value;
    // The kernel's time stamp counter just before the access, where its log has it: on Bochs
    // the count of instructions run, the clock its devices follow. An emulator's own trace
    // has none.
    std::optional<uint64_t> time = std::nullopt;

    // The same access whenever it was made: a trace without times stands for a log with them.
    bool operator==(const StepAccess& other) const {
        return step == other.step && write == other.write && bits == other.bits &&
               port == other.port && value == other.value;
    }
};

struct ScriptRun {
    std::vector<std::string> lines;  // the JSON line of step 0, 1, ... without its newline
    std::vector<StepAccess> accesses;
    std::string timer_checks;       // the line of the checks after the script, when they ran
    std::string pc_parts_checks{};  // the line of the VGA and 8254 checks after those
    // The kernel's probe of the machine's clock after the script (filed under the step after
    // its last): reads judged only by the machine's own clock.
    std::vector<StepAccess> probe{};
};

}  // namespace ruziru_qemu
