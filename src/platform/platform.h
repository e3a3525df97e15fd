// The library's only way out: x86 port I/O and the two graphics engine services, declared once
// in the installed header that tells a caller what each must do. They are defined by whatever
// the library runs on (the virtual board's binding, the back end of the real ports, or a
// display driver's own); every definition includes this header, so a prototype that drifts
// from these declarations fails to compile instead of linking without a word.
#pragma once

#include "ruziru/platform.h"

// The engine's calling convention, by the name the library's sources and back ends use.
#define PLATFORM_ENGINE_CALL RUZIRU_ENGINE_CALL
