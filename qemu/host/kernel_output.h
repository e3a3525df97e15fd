// What the kernel prints on its serial port, read back into a script run. Both kernels print
// the same lines (the DLL kernel has no access lines: the emulator's trace stands for them),
// on QEMU and on Bochs alike.
#pragma once

#include <stdexcept>
#include <string>

#include "script_run.h"

namespace ruziru_qemu {

struct KernelOutput {
    ScriptRun run;
    bool started = false;    // the kernel's greeting was seen
    bool finished = false;   // the closing line with the step count was seen
    uint32_t steps = 0;      // as the kernel counted them
    uint32_t accesses = 0;   // as the kernel counted them
    uint32_t dropped = 0;    // accesses the log had no room for
    uint32_t mode_sets = 0;  // requests the miniport stand-in recorded
    int exit_code = -1;      // from the last line, {"exit":CODE}; -1 when it never came
    std::string exception;   // the exception line, when the CPU raised one
    std::string refused;     // the loader's refusal, when it refused the module
    std::string module;      // the line that names the module and its hash (the DLL kernel)
    std::string loaded;      // the line with the load base and the relocations applied
    bool counted = false;    // the line with the access count was seen
    size_t lines = 0;        // lines read
    std::string last_line;   // the last line that was not empty
};

struct KernelOutputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws KernelOutputError naming the line that is neither a step, an access nor one of the
// kernel's own lines.
KernelOutput ParseKernelOutput(const std::string& text);

// Empty when the output is whole: the closing line seen, every access kept, and the counts of
// its trailer those of the lines read. Otherwise what is missing, and where a cut output ends.
std::string Incomplete(const KernelOutput& output);

}  // namespace ruziru_qemu
