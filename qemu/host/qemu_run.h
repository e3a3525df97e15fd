// Boots a kernel under QEMU: TCG, a repeatable clock, the serial port on a pipe, the exit
// device, and a wall-clock bound; optionally a module (the DLL), a command line, and QEMU's
// own trace of the port accesses.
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

struct QemuBoot {
    std::string qemu;
    std::string kernel;
    std::string module;        // passed as the multiboot module (-initrd) when not empty
    std::string command_line;  // -append, when not empty
    std::string trace_file;    // QEMU's trace of memory-region operations (-D), when not empty
};

// The command line: the virtual clock runs 8 ns per instruction (-icount shift=3), so the timer
// counts the same on every run, and sleep=off lets the clock run as fast as the host does.
std::vector<std::string> QemuCommand(const QemuBoot& boot);

// Runs QEMU and kills it when it has not ended after the given seconds.
QemuRun RunKernel(const QemuBoot& boot, int seconds);
inline QemuRun RunKernel(const std::string& qemu, const std::string& kernel, int seconds) {
    return RunKernel(QemuBoot{qemu, kernel, {}, {}, {}}, seconds);
}

}  // namespace ruziru_qemu
