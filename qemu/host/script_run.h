// One run of the call script, on either machine: the JSON line of every step and every port
// access the library made, filed under its step.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ruziru_qemu {

struct StepAccess {
    uint32_t step;
    bool write;
    uint8_t bits;  // 8, 16 or 32
    uint16_t port;
    uint32_t value;

    bool operator==(const StepAccess&) const = default;
};

struct ScriptRun {
    std::vector<std::string> lines;  // the JSON line of step 0, 1, ... without its newline
    std::vector<StepAccess> accesses;
    std::string timer_checks;       // the line of the checks after the script, when they ran
    std::string pc_parts_checks{};  // the line of the VGA and 8254 checks after those
};

}  // namespace ruziru_qemu
