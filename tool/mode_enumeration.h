// EnumerateModes as a display driver calls it: the count first, then that many descriptors. The
// count comes from the library, which may be a DLL that answers anything: beyond what any
// adapter offers it is refused, never used to size the tool's memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ruziru/ruziru.h"
#include "session.h"

namespace tool {

// More modes than the mode table could ever give at every depth.
constexpr size_t kMaxModes = 4096;

struct Enumeration {
    int32_t result = 0;  // what the second call returned (the first, when it gave no count)
    std::vector<ModeDescriptor> modes;  // the descriptors written
};

// Throws std::runtime_error when the count passes kMaxModes.
Enumeration EnumerateModes(Session& session);

}  // namespace tool
