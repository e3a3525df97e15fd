// ruziru-qemu-compare: boots the kernel under QEMU (or reads what it printed), runs the same
// call script on a virtual board that stands for QEMU's machine, and compares the two port
// traces. Exit status 0 when the comparison holds, 1 when it does not, 2 on a usage error or
// when QEMU did not finish.
#include <fmt/format.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "board_replay.h"
#include "board_script.h"
#include "comparison_report.h"
#include "kernel_output.h"
#include "qemu_run.h"

namespace {

// Wall time QEMU gets before it is killed; the program then ends with status 2.
constexpr int kQemuSeconds = 120;

int Usage() {
    std::cerr << "usage: ruziru-qemu-compare [--qemu BINARY] KERNEL.elf\n"
                 "       ruziru-qemu-compare [--bochs] --output FILE\n"
                 "           (the kernel's serial output, from QEMU or from Bochs)\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string qemu = "qemu-system-i386";
    std::string kernel, output_file;
    ruziru_qemu::Machine machine = ruziru_qemu::Machine::Qemu;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option given last without its value fails this test and, as it starts with a dash,
        // ends in the usage message.
        if (arg == "--qemu" && i + 1 < argc) {
            qemu = argv[++i];
        } else if (arg == "--bochs") {
            machine = ruziru_qemu::Machine::Bochs;
        } else if (arg == "--output" && i + 1 < argc) {
            output_file = argv[++i];
        } else if (!arg.starts_with("-") && kernel.empty()) {
            kernel = arg;
        } else {
            return Usage();
        }
    }
    // Exactly one source is wanted: this is true when both a kernel and an output file are given,
    // and when neither is.
    if (kernel.empty() == output_file.empty()) return Usage();
    // This program can start QEMU only, so output from Bochs has to come from a file.
    if (machine == ruziru_qemu::Machine::Bochs && output_file.empty()) return Usage();

    std::string text;
    if (!output_file.empty()) {
        std::ifstream in(output_file, std::ios::binary);
        if (!in) {
            std::cerr << "error: cannot read " << output_file << "\n";
            return 2;
        }
        std::ostringstream all;
        all << in.rdbuf();
        text = all.str();
    } else {
        ruziru_qemu::QemuRun run = ruziru_qemu::RunKernel(qemu, kernel, kQemuSeconds);
        // The exit device gives (code << 1) | 1, so a kernel that ended with code 0 shows as
        // status 1, and code 1 as status 3. A status of 0 cannot have come from the device.
        if (run.timed_out || run.status != 1) {
            std::cerr << fmt::format("error: QEMU {} (status {}): {}\n",
                                     run.timed_out ? "timed out" : "failed", run.status,
                                     run.errors);
            return 2;
        }
        text = std::move(run.output);
    }
    try {
        ruziru_qemu::KernelOutput kernel_output = ruziru_qemu::ParseKernelOutput(text);
        // Accesses that were dropped or never printed would show up as differences between the
        // machines, so such a run is not compared.
        if (!kernel_output.finished || kernel_output.dropped != 0) {
            std::cerr << "error: the kernel's output is incomplete\n";
            return 2;
        }
        ruziru_qemu::ComparisonReport report = ruziru_qemu::ReportComparison(
            ruziru_qemu::CompareWithReplay(ruziru_qemu::QemuLikeBoard(), kernel_output.run),
            machine);
        std::cout << report.text;
        return report.holds ? 0 : 1;
    } catch (const std::exception& e) {
        // Unreadable kernel output arrives here as an exception; status 1 is kept for a comparison
        // that was made and does not hold.
        std::cerr << "error: " << e.what() << "\n";
        return 2;
    }
}
