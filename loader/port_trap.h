// Port instructions of a hosted DLL, carried out on a port bus. In user mode `in` and `out`
// fault (the process has no I/O permission, and must never be given any: the machine's real
// ports are behind them). The fault handler decodes the instruction, performs the access on the
// bus and resumes after it; with patching on, it first rewrites a site of a known form to jump
// to a thunk (loader/port_patch.h), so that the site faults once only. Any other fault inside
// the image ends the call with an error naming the offset. The handler runs on a stack of its
// own, so that a DLL that ran out of stack is reported too; a watchdog thread ends a call that
// would never return. Only the i386 build has it.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "loader/call_stack.h"
#include "loader/call_watchdog.h"
#include "loader/port_bus.h"
#include "loader/port_patch.h"

namespace loader {

class PortTrap {
  public:
    // Routes faults in [begin, end), the mapped image, while calls run through Run(). Port
    // instructions are decoded only inside `code`, the image's executable sections. With a
    // patcher, a site it can rewrite is rewritten on its first access; without, every access
    // is trapped. A fault in the guards of `stack`, the stack the image's calls run on, is
    // reported as running out of it, or as writing above it.
    PortTrap(uintptr_t begin, uintptr_t end, std::vector<CodeRegion> code, PortBus& bus,
             std::unique_ptr<PortPatcher> patcher, const CallStack& stack);
    ~PortTrap();
    PortTrap(const PortTrap&) = delete;
    PortTrap& operator=(const PortTrap&) = delete;

    // Runs call() with the handler armed. A fault that is not a port instruction, or a failure
    // inside a service the image called, throws std::runtime_error.
    template <typename Call>
    auto Run(Call call) {
        sigjmp_buf jump;
        sigjmp_buf* outer = Arm(&jump);
        if (sigsetjmp(jump, 1) != 0) Abandoned(outer);
        auto result = call();
        Disarm(outer);
        return result;
    }

    // A call that runs without end is ended with an error by the watchdog
    // (loader/call_watchdog.h): after limit_ms of its own work, or of waiting without a port
    // access or a service call.
    void set_limit_ms(unsigned ms);
    // What the error that ends the process, when the call cannot be ended, names first.
    void set_name(const std::string& name);

    // From a service the image called into: leaves the running call with this error. The
    // caller must hold no object with a destructor: the jump out runs none.
    [[noreturn]] static void Abandon(const char* reason);

    // The port instructions that faulted (each patched site once, on its first access), and the
    // sites patched, since the trap was set.
    uint64_t trapped_accesses() const;
    const PortPatcher* patcher() const { return patcher_.get(); }

  private:
    sigjmp_buf* Arm(sigjmp_buf* jump);
    void Disarm(sigjmp_buf* outer);
    [[noreturn]] void Abandoned(sigjmp_buf* outer);

    std::vector<CodeRegion> code_;
    std::unique_ptr<PortPatcher> patcher_;
    std::unique_ptr<char[]> signal_stack_;
    CallWatchdog watchdog_;
};

}  // namespace loader
