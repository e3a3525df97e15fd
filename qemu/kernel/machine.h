// What the kernel uses of the PC it runs on: the serial port for its output, a spare port for
// the step markers, and the ways QEMU and Bochs end a run. All of it through the kernel's own
// port instructions, never the library's port functions, so that only the library's own
// accesses reach the access log.
#pragma once

#include <cstdint>

namespace ruziru_qemu {

// How a run ends. QEMU's exit device turns a code into the status (code << 1) | 1; Bochs has no
// such device, so the code is also the last line printed: {"exit":CODE}.
enum ExitCode : uint8_t {
    kExitDone = 0,
    kExitRefused = 2,    // the kernel refused what it was given (the module, the loader's data)
    kExitException = 3,  // a CPU exception
};

void SerialStart();
void SerialWrite(const char* text, uint32_t length);
void SerialText(const char* text);

// One write of the step's low byte to port 0x80 (the POST code port, which no device here
// answers), so that a trace the emulator keeps can be cut into the script's steps.
void MarkStep(uint32_t step);
inline constexpr uint16_t kStepMarkerPort = 0x80;

// Prints {"exit":CODE}, then ends the run on QEMU (isa-debug-exit at 0xF4) or on Bochs (the
// string "Shutdown" to port 0x8900); the other machine ignores each write.
[[noreturn]] void ExitMachine(ExitCode code);

}  // namespace ruziru_qemu
