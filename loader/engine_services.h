// The graphics engine's two services as a hosted DLL imports them, carried out by the board's
// platform functions. Each is entered through a few instructions of assembly that clear the
// direction flag, take the host's GS and switch to the host's stack (the DLL's own is only as
// large as a kernel thread's), and that check that every byte the service would write lies where
// the DLL may write (its writable sections, its stack), and every byte it reads where it may
// read; a call that asks for more is refused with an error that ends the call. Only the i386
// build runs them.
#pragma once

#include <string_view>

namespace loader {

// The entry of the service of that name (EngDeviceIoControl, EngMultiByteToUnicodeN), or null.
void* EngineServiceEntry(std::string_view name);

}  // namespace loader
