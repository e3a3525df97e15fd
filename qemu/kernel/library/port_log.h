// The log of the library's port accesses: every access with the value written or read, filed
// under the script step that made it, kept in memory and printed once the script has ended
// (printing as it goes would put the serial port's own time between the accesses).
#pragma once

#include <cstdint>

namespace ruziru_qemu {

void PortLogStep(uint32_t step);
// One line per access: "io STEP in8|out8|out16|in32|out32 PORT VALUE t=TSC" (hex), then
// "{"accesses":N,"dropped":N}". TSC is the time stamp counter read just before the access:
// on Bochs it counts the instructions run, the clock its timer and its VGA's status follow.
void PortLogPrint();

}  // namespace ruziru_qemu
