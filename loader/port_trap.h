// Port instructions of a hosted DLL, carried out on the virtual board. In user mode `in` and
// `out` fault (the process has no I/O permission, and must never be given any: the machine's
// real ports are behind them). The fault handler decodes the instruction, performs the access
// on the attached board and resumes after it. Any other fault inside the image ends the call
// with an error naming the offset. Only the i386 build has the handler.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <string>

namespace loader {

class PortTrap {
  public:
    // Routes faults in [begin, end), the mapped image, while calls run through Enter().
    PortTrap(uintptr_t begin, uintptr_t end);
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

    // From a service the image called into: leaves the running call with this error.
    [[noreturn]] static void Abandon(const std::string& reason);

  private:
    sigjmp_buf* Arm(sigjmp_buf* jump);
    void Disarm(sigjmp_buf* outer);
    [[noreturn]] void Abandoned(sigjmp_buf* outer);
};

}  // namespace loader
