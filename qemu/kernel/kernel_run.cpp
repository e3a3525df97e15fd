#include "kernel_run.h"

#include "call_script.h"
#include "machine.h"
#include "miniport_standin.h"

namespace ruziru_qemu {

namespace {

// What the board's miniport reports by default.
constexpr uint32_t kMemorySize = 8u << 20;

void Write(void*, const char* text, uint32_t length) {
    SerialWrite(text, length);
}

}  // namespace

ScriptOutput SerialOutput(void (*call_begins)(void* self, uint32_t step)) {
    return {nullptr, Write, call_begins};
}

void StartMiniport() {
    MiniportStart(kMemorySize);
    MiniportPutNumber(kTvGroupName, kTvGroupMonitorModes);
}

void EndRun(const ScriptOutput& output, uint32_t steps) {
    LineWriter end(output);
    // The mode-set count is read here, so EndRun must follow the script's last call.
    end.text("{\"steps\":")
        .number(steps)
        .text(",\"mode_sets\":")
        .number(MiniportModeSets())
        .text("}");
    end.end_line();
    ExitMachine(kExitDone);
}

}  // namespace ruziru_qemu
