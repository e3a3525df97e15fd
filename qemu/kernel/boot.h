// What every kernel does first: the serial console, the exception gates, the loader's record
// checked, and the command-line word that makes the kernel fault on purpose.
#pragma once

#include "multiboot.h"

namespace ruziru_qemu {

// Returns the loader's record; ends the run (refused) when the magic is not the loader's.
// With "raise-exception" on the command line, runs an undefined instruction next, so that a
// test can see the exception gates report it.
const MultibootInfo& Boot(uint32_t magic, uint32_t info, const char* greeting);

}  // namespace ruziru_qemu
