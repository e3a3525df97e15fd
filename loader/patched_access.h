// What a patched port site or function calls: one function for each direction and width, made
// for one bus type. Made for a final bus type, the calls to In and Out need no virtual call and are
// inlined into the function the thunk calls; made for PortBus itself, they are virtual. The thunk
// puts the value in EAX, the port in EDX and the bus in ECX, and takes the new EAX back: the 32-bit
// build passes them in those registers (regparm 3). An `in` changes only the low `bits` of EAX,
// as the instruction does.
#pragma once

#include <cstdint>
#include <exception>

#include "loader/call_watchdog.h"
#include "loader/port_bus.h"
#include "loader/port_instruction.h"

#if defined(__i386__)
#define LOADER_PATCHED_ACCESS __attribute__((regparm(3)))
#else
#define LOADER_PATCHED_ACCESS
#endif

namespace loader {

// A failure on the bus cannot unwind through the image's frames: its message is kept while the
// exception is caught, and the call is left by the trap once the catch has ended (a jump out of
// the catch would leave the exception caught for ever).
void NotePatchedAccessFailure(const std::exception& failure);
[[noreturn]] void AbandonPatchedAccess();

template <typename Bus, bool kInput, unsigned kBits>
LOADER_PATCHED_ACCESS uint32_t PatchedAccess(uint32_t eax, uint32_t edx, PortBus* bus) {
    constexpr uint32_t kMask = PortMask(kBits);
    NoteCallProgress();
    try {
        Bus& on = static_cast<Bus&>(*bus);
        const auto port = static_cast<uint16_t>(edx);
        if constexpr (kInput) {
            return (eax & ~kMask) | (on.In(port, kBits) & kMask);
        } else {
            on.Out(port, kBits, eax & kMask);
            return eax;
        }
    } catch (const std::exception& e) {
        NotePatchedAccessFailure(e);
    }
    AbandonPatchedAccess();
}

// What a whole function's thunk calls (loader/port_function.h): the access alone, its result in
// EAX as a function returns it (a value read, zero-extended; nothing for a write). The thunk
// counts the call's progress itself.
template <typename Bus, bool kInput, unsigned kBits>
LOADER_PATCHED_ACCESS uint32_t FunctionAccess(uint32_t eax, uint32_t edx, PortBus* bus) {
    constexpr uint32_t kMask = PortMask(kBits);
    try {
        Bus& on = static_cast<Bus&>(*bus);
        const auto port = static_cast<uint16_t>(edx);
        if constexpr (kInput) {
            return on.In(port, kBits) & kMask;
        } else {
            on.Out(port, kBits, eax & kMask);
            return 0;
        }
    } catch (const std::exception& e) {
        NotePatchedAccessFailure(e);
    }
    AbandonPatchedAccess();
}

template <typename Bus>
const PatchedAccessTable& PatchedAccessFor() {
    auto address = [](auto function) { return reinterpret_cast<uintptr_t>(function); };
    static const PatchedAccessTable table = {
        {address(&PatchedAccess<Bus, true, 8>), address(&PatchedAccess<Bus, true, 16>),
         address(&PatchedAccess<Bus, true, 32>)},
        {address(&PatchedAccess<Bus, false, 8>), address(&PatchedAccess<Bus, false, 16>),
         address(&PatchedAccess<Bus, false, 32>)},
        {address(&FunctionAccess<Bus, true, 8>), address(&FunctionAccess<Bus, true, 16>),
         address(&FunctionAccess<Bus, true, 32>)},
        {address(&FunctionAccess<Bus, false, 8>), address(&FunctionAccess<Bus, false, 16>),
         address(&FunctionAccess<Bus, false, 32>)},
    };
    return table;
}

}  // namespace loader
