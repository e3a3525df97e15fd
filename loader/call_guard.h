// A call of a hosted DLL's RUZIRU2 that checks what the engine's calling convention promises:
// the callee removes its 16 bytes of arguments and keeps ESP, EBX, ESI, EDI, EBP and the
// segment registers, and returns with the direction flag clear. Whatever it did, the caller's
// registers, the segment registers (GS holds this process's thread data) and the SSE control
// word are put back and the x87 unit is reset, so that nothing the DLL left behind reaches the
// tool's own code. The DLL runs on a stack of its own (loader/call_stack.h); the services it
// calls and the port thunks switch back to this thread's stack, below the guard's frame, for
// the host's code. Only the i386 build has it.
#pragma once

#include <cstdint>
#include <string>

namespace loader {

// Calls entry(arguments[0..3]) as __stdcall, its stack starting at stack_top (16-byte aligned).
// Returns its result; `broken` says what the call did to the convention (empty when nothing).
int32_t GuardedCall(uintptr_t entry, const uint32_t (&arguments)[4], uintptr_t stack_top,
                    std::string& broken);

// Where, in the guard's frame (the hidden symbol ruziru_guard_frame), the host's GS and the
// host's stack for code called from inside the call are kept, for the assembly of the services.
#define RUZIRU_GUARD_FRAME_HOST_GS 32
#define RUZIRU_GUARD_FRAME_HOST_STACK 100

// The word that holds, while a guarded call runs, where the host's code called from inside it
// runs: 16-byte aligned, below the guard's frame on the caller's stack.
const uintptr_t* HostStackSlot();

}  // namespace loader
