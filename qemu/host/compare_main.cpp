// ruziru-qemu-compare: boots a kernel under QEMU (or reads what a kernel printed on QEMU or on
// Bochs), runs the same call script on a virtual board given the emulator's reads, and compares
// the two port traces. Exit status 0 when the comparison holds, 1 when it does not, 2 on a
// usage error or when the run cannot be read whole.
#include <fmt/format.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "board_replay.h"
#include "board_script.h"
#include "compare_options.h"
#include "comparison_report.h"
#include "kernel_output.h"
#include "qemu_run.h"
#include "qemu_trace.h"

namespace {

namespace fs = std::filesystem;

// Wall time QEMU gets before it is killed; the program then ends with status 2.
constexpr int kQemuSeconds = 120;

int Usage() {
    std::cerr
        << "usage: ruziru-qemu-compare [BOARD OPTIONS] [--qemu BINARY] KERNEL.elf [--module DLL]\n"
           "       ruziru-qemu-compare [BOARD OPTIONS] [--bochs] --output FILE [--qemu-trace "
           "FILE]\n"
           "  KERNEL.elf is booted on QEMU: ruziru-qemu.elf logs its accesses itself; for\n"
           "  ruziru-qemu-dll.elf with its --module, QEMU's own trace of port accesses stands in.\n"
           "  --output FILE is a kernel's serial output from QEMU or (--bochs) Bochs; the DLL\n"
           "  kernel's from QEMU takes its --qemu-trace FILE (-trace 'memory_region_ops_*' -D).\n"
           "  Board options, by the ruziru tool's names, change the board from the emulators' PC:\n"
           "  --bus-ns N, --timer-fault frozen|backwards, --memory-timing N, --memory-type-bits "
           "N,\n"
           "  --board-state N, --memory SIZE, --number NAME=VALUE, --text NAME=TEXT,\n"
           "  --tv-fault nak|forget:REG|sda-low, --blanking-stuck, --store-fault reads|writes.\n";
    return 2;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// The DLL kernel's run on QEMU: its JSON lines, the accesses from QEMU's trace, the script's
// steps only (the timer checks after it have a marker of their own).
ruziru_qemu::ScriptRun WithTrace(ruziru_qemu::ScriptRun run, const std::string& trace) {
    run.accesses = ruziru_qemu::ReadQemuTrace(trace);
    std::erase_if(run.accesses,
                  [&](const ruziru_qemu::StepAccess& a) { return a.step >= run.lines.size(); });
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    std::string qemu = "qemu-system-i386";
    std::string kernel, output_file, module, trace_file;
    ruziru_qemu::Machine machine = ruziru_qemu::Machine::Qemu;
    board::BoardOptions options = ruziru_qemu::QemuLikeBoard();
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            bool takes_value = false;
            auto value = [&]() -> std::string {
                if (i + 1 >= argc) throw ruziru_qemu::OptionError(arg + ": a value must follow");
                return argv[++i];
            };
            if (arg == "--qemu") {
                qemu = value();
            } else if (arg == "--bochs") {
                machine = ruziru_qemu::Machine::Bochs;
            } else if (arg == "--output") {
                output_file = value();
            } else if (arg == "--module") {
                module = value();
            } else if (arg == "--qemu-trace") {
                trace_file = value();
            } else if (ruziru_qemu::IsCompareBoardOption(arg, takes_value)) {
                ruziru_qemu::ApplyBoardOption(options, arg, takes_value ? value() : "");
            } else if (!arg.starts_with("-") && kernel.empty()) {
                kernel = arg;
            } else {
                throw ruziru_qemu::OptionError(arg + ": not an option of the comparison");
            }
        }
    } catch (const ruziru_qemu::OptionError& e) {
        std::cerr << "error: " << e.what() << "\n";
        return Usage();
    }
    if (kernel.empty() == output_file.empty()) return Usage();
    if (machine == ruziru_qemu::Machine::Bochs && (output_file.empty() || !trace_file.empty()))
        return Usage();
    if (!module.empty() && kernel.empty()) return Usage();

    try {
        std::string text, trace;
        if (!output_file.empty()) {
            text = ReadAll(output_file);
            if (!trace_file.empty()) trace = ReadAll(trace_file);
        } else {
            // QEMU's trace goes to a directory of this run's own, removed after.
            std::string dir = (fs::temp_directory_path() / "ruziru-qemu-compare.XXXXXX").string();
            if (mkdtemp(dir.data()) == nullptr) throw std::runtime_error("cannot make " + dir);
            const bool traced = !module.empty();
            const std::string trace_path = traced ? dir + "/qemu.trace" : "";
            const ruziru_qemu::QemuRun run =
                ruziru_qemu::RunKernel({qemu, kernel, module, {}, trace_path}, kQemuSeconds);
            if (traced) trace = ReadAll(trace_path);
            fs::remove_all(dir);
            if (run.timed_out || run.status != 1) {
                std::cerr << fmt::format("error: QEMU {} (status {}): {}\n",
                                         run.timed_out ? "timed out" : "failed", run.status,
                                         run.errors);
                return 2;
            }
            text = run.output;
        }
        const ruziru_qemu::KernelOutput output = ruziru_qemu::ParseKernelOutput(text);
        if (const std::string missing = ruziru_qemu::Incomplete(output); !missing.empty()) {
            std::cerr << "error: " << missing << "\n";
            return 2;
        }
        if (!output.module.empty()) std::cout << "module: " << output.module << "\n\n";
        ruziru_qemu::ScriptRun run = output.run;
        if (!trace.empty()) run = WithTrace(std::move(run), trace);
        if (run.accesses.empty() && !output.module.empty()) {
            // The DLL's in/out instructions sit inside the DLL, where no log of the kernel's
            // sees them, and Bochs keeps no trace of port accesses: its lines are held against
            // the board's, and the board's trace against its own hardware.
            std::cout << "No port trace of the DLL's run (Bochs keeps none; on QEMU give its "
                         "--qemu-trace): its JSON lines are compared with the board's, and the "
                         "board's trace is checked on its own.\n\n";
            const ruziru_qemu::ComparisonReport lines = ruziru_qemu::ReportLinesOnly(
                ruziru_qemu::RunScriptOnBoard(options), run, machine, options.bus_ns);
            std::cout << lines.text;
            return lines.holds ? 0 : 1;
        }
        const ruziru_qemu::ComparisonReport report =
            ruziru_qemu::ReportComparison(ruziru_qemu::CompareWithReplay(options, run), machine);
        std::cout << report.text;
        return report.holds ? 0 : 1;
    } catch (const ruziru_qemu::ReplayBoundError& e) {
        std::cout << "The comparison fails: " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
        return 2;
    }
}
