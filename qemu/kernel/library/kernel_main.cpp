// The kernel of the library compiled in: runs the call script on the library in ring 0, with
// the machine's own VGA and interval timer behind the port instructions, then a probe of the
// machine's clock, prints the access log and ends the run.
#include "boot.h"
#include "call_script.h"
#include "clock_probe.h"
#include "kernel_run.h"
#include "machine.h"
#include "miniport_standin.h"
#include "pc_parts_checks.h"
#include "port_log.h"
#include "timer_checks.h"

extern "C" {
uint8_t __real_PortRead8(uint16_t port);
void __real_PortWrite8(uint16_t port, uint8_t value);
}

namespace {

// The library has no 16-bit read; the checks make theirs with the instruction itself.
uint16_t PortRead16(uint16_t port) {
    uint16_t value;
    __asm__ __volatile__("inw %w1, %w0" : "=a"(value) : "d"(port));
    return value;
}

void CallBegins(void*, uint32_t step) {
    ruziru_qemu::PortLogStep(step);
    ruziru_qemu::MarkStep(step);
}

}  // namespace

extern "C" [[noreturn]] void kernel_main(uint32_t magic, uint32_t info) {
    ruziru_qemu::Boot(magic, info, "{\"kernel\":\"ruziru-qemu\"}\n");
    ruziru_qemu::StartMiniport();
    const ruziru_qemu::ScriptOutput output = ruziru_qemu::SerialOutput(CallBegins);
    const uint32_t steps =
        ruziru_qemu::RunCallScript(output, ruziru_qemu::kMiniportHandle, RUZIRU2);
    // A marker of their own, so that the emulator's trace files the probe and the checks
    // apart; the probe's accesses are logged under the same step.
    ruziru_qemu::MarkStep(steps);
    ruziru_qemu::PortLogStep(steps);
    ruziru_qemu::RunClockProbe();
    ruziru_qemu::PortLogPrint();
    ruziru_qemu::RunTimerChecks(output, {__real_PortRead8, __real_PortWrite8});
    ruziru_qemu::RunPcPartsChecks(output, {__real_PortRead8, __real_PortWrite8, PortRead16});
    ruziru_qemu::EndRun(output, steps);
}
