// A call of a hosted DLL's RUZIRU2 that checks what the engine's calling convention promises:
// the callee removes its 16 bytes of arguments and keeps ESP, EBX, ESI, EDI, EBP and the
// segment registers, and returns with the direction flag clear. Whatever it did, the caller's
// registers, the segment registers (GS holds this process's thread data) and the SSE control
// word are put back and the x87 unit is reset, so that nothing the DLL left behind reaches the
// tool's own code. Only the i386 build has it.
#pragma once

#include <cstdint>
#include <string>

namespace loader {

// Calls entry(arguments[0..3]) as __stdcall. Returns its result; `broken` says what the call
// did to the convention (empty when nothing).
int32_t GuardedCall(uintptr_t entry, const uint32_t (&arguments)[4], std::string& broken);

}  // namespace loader
