// The kernel's interrupt descriptor table: a gate for each of the 32 CPU exception vectors.
// Without it any fault in the library would triple-fault the machine, and QEMU would end with
// status 0, which cannot be told from a run that finished. With it, an exception prints
//     {"exception":VECTOR,"eip":"0x...","error":"0x..."}
// on the serial port and the run ends with the kernel's own failing status.
#pragma once

namespace ruziru_qemu {

void InstallExceptionHandlers();

}  // namespace ruziru_qemu
