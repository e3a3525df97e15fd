/*
 * Builds QEMU's argument list from a boot description and runs it through RunBounded. The serial
 * port is put on stdio, so the kernel's text comes back as the program's stdout and QEMU's
 * messages as its stderr.
 */
#include "qemu_run.h"

#include "bounded_run.h"

namespace ruziru_qemu {

std::vector<std::string> QemuCommand(const QemuBoot& boot) {
    // The monitor is off so that stdio carries the serial port alone, and -no-reboot makes a guest
    // reset end QEMU instead of booting again.
    std::vector<std::string> command = {boot.qemu,      "-kernel",
                                        boot.kernel,    "-machine",
                                        "pc,accel=tcg", "-m",
                                        "64",           "-display",
                                        "none",         "-monitor",
                                        "none",         "-serial",
                                        "stdio",        "-no-reboot",
                                        "-icount",      "shift=3,sleep=off",
                                        "-device",      "isa-debug-exit,iobase=0xf4,iosize=0x04"};
    if (!boot.module.empty()) command.insert(command.end(), {"-initrd", boot.module});
    if (!boot.command_line.empty()) command.insert(command.end(), {"-append", boot.command_line});
    if (!boot.trace_file.empty())
        command.insert(command.end(), {"-trace", "memory_region_ops_*", "-D", boot.trace_file});
    return command;
}

QemuRun RunKernel(const QemuBoot& boot, int seconds) {
    const BoundedRun run = RunBounded(QemuCommand(boot), seconds);
    return {run.status, run.timed_out, run.output, run.errors};
}

}  // namespace ruziru_qemu
