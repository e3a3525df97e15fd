// What a kernel-mode DLL must be beyond a readable PE image: the checks both loaders make after
// Image::Open, each with the reason it refuses. Freestanding like the reader.
#pragma once

#include "loader/pe_error.h"
#include "loader/pe_reader.h"

namespace pe {

// Refuses an image that is not a DLL, cannot be moved (its relocations stripped), is built for
// another subsystem than native, has an entry point or a TLS directory (code a kernel-mode
// library loader never runs), or has a section that is both writable and executable.
// An image with no relocation directory and the "stripped" flag clear needs no relocation.
Error CheckKernelImage(const Image& image);

}  // namespace pe
