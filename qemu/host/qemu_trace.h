// The port accesses QEMU itself saw, read from its trace of memory-region operations
// (-trace 'memory_region_ops_*' -D FILE). The kernel marks each step of the call script with a
// write to port 0x80; the accesses after the first marker are filed under the step of the last
// marker before them. This is the only port trace of a run whose in/out instructions sit inside
// the loaded DLL, where no log of the kernel's can see them.
#pragma once

#include <stdexcept>
#include <string>

#include "script_run.h"

namespace ruziru_qemu {

struct QemuTraceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Every port access after the first marker but the kernel's own (its serial port, the markers,
// the exit devices). Throws QemuTraceError for a marker out of turn or an operation line it
// cannot read.
std::vector<StepAccess> ReadQemuTrace(const std::string& text);

}  // namespace ruziru_qemu
