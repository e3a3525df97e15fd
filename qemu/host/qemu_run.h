// Boots the kernel under QEMU: TCG, a repeatable clock, the serial port on a pipe, the exit
// device, and a wall-clock bound.
#pragma once

#include <string>
#include <vector>

namespace ruziru_qemu {

struct QemuRun {
    int status = -1;  // QEMU's exit status; the kernel's exit device gives (code << 1) | 1
    bool timed_out = false;
    std::string output;  // the serial port
    std::string errors;  // QEMU's own messages
};

// The command line: the virtual clock runs 8 ns per instruction (-icount shift=3), so the timer
// counts the same on every run, and sleep=off lets the clock run as fast as the host does.
std::vector<std::string> QemuCommand(const std::string& qemu, const std::string& kernel);

// Runs QEMU and kills it when it has not ended after the given seconds.
QemuRun RunKernel(const std::string& qemu, const std::string& kernel, int seconds);

}  // namespace ruziru_qemu
