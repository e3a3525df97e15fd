// Boots a kernel under Bochs from a CD image that GRUB starts (grub-mkrescue's ISO, with the
// DLL as a multiboot module where the kernel takes one) and reads its serial port.
//
// What makes the run repeatable and lets it end on its own:
// - clock: sync=none, and the VGA's display updates timed by the emulated clock (realtime=0):
//   the machine's time follows the instructions run, never the host's clock, at the
//   instructions a second the configuration names (cpu: ips, bochs_clock.h);
// - display_library: term, the only display of Debian's build that needs no X server; it wants
//   a terminal, so Bochs runs under a pseudo-terminal (script -qfec);
// - Debian builds Bochs with its debugger, which stops at a prompt before the first
//   instruction and again when the emulation ends: the commands "c" then "q" come from a file
//   (-rc);
// - COM1 goes to a file; the kernel ends the run by writing "Shutdown" to port 0x8900, and its
//   last serial line {"exit":CODE} says how it ended (Bochs has no exit device of QEMU's kind).
#pragma once

#include <string>

namespace ruziru_qemu {

struct BochsRun {
    bool timed_out = false;
    int status = -1;     // Bochs's own exit status (0 when the debugger quit)
    std::string output;  // the serial port
    std::string log;     // Bochs's log file
};

// Writes the configuration, the debugger's commands and the outputs into work_directory
// (created when missing) and runs Bochs on the image, killed after the given seconds.
BochsRun RunBochs(const std::string& iso, const std::string& work_directory, int seconds);

}  // namespace ruziru_qemu
