// What both kernels do around the call script: the JSON lines to the serial port, the miniport
// stand-in set up as the board's default one (so that both machines offer the same modes), and
// the run's last line and exit.
#pragma once

#include <cstdint>

#include "script_output.h"

namespace ruziru_qemu {

// The script's lines to the serial port; call_begins is told of each step as it starts.
ScriptOutput SerialOutput(void (*call_begins)(void* self, uint32_t step));

// The miniport stand-in with the board's memory size and the TV group of the monitor modes.
void StartMiniport();

// {"steps":N,"mode_sets":M}, then the machine's exit with kExitDone.
[[noreturn]] void EndRun(const ScriptOutput& output, uint32_t steps);

}  // namespace ruziru_qemu
