// The call script on the virtual board, and the board that stands for QEMU's machine.
#pragma once

#include "board/options.h"
#include "call_script.h"
#include "script_run.h"

namespace ruziru_qemu {

// What QEMU's PC has, as board options: no TV encoder, a DAC comparator that never trips (no
// monitor load), the VGA in the text mode its BIOS sets at boot, and no board firmware behind
// the mode set.
board::BoardOptions QemuLikeBoard();

ScriptRun RunScriptOnBoard(const board::BoardOptions& options);

// Called as each step begins, before the step's first access (the replay's way to count).
void SetStepHook(void (*hook)(uint32_t step));

// Stops the trace of the board that runs the script now, for the rest of its run (a replay
// past its bound: the library's loops end by themselves, but their accesses must not fill the
// memory).
void StopBoardTrace();

}  // namespace ruziru_qemu
