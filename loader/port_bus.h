// Where the port instructions of a hosted DLL go: the trap and the patched sites carry out each
// access on a bus, which answers an `in` and takes an `out` of 8, 16 or 32 bits.
#pragma once

#include <cstdint>

namespace loader {

// The functions a patched site calls for one bus, by direction and then width (8, 16, 32), and
// those a patched whole function calls.
struct PatchedAccessTable {
    uintptr_t in[3];
    uintptr_t out[3];
    uintptr_t function_in[3];
    uintptr_t function_out[3];
};

class PortBus {
  public:
    virtual uint32_t In(uint16_t port, unsigned bits) = 0;
    virtual void Out(uint16_t port, unsigned bits, uint32_t value) = 0;
    // A final bus answers PatchedAccessFor<itself>() (loader/patched_access.h), so that patched
    // sites reach it without a virtual call; by default they call In and Out.
    virtual const PatchedAccessTable& patched_access() const;

  protected:
    ~PortBus() = default;
};

}  // namespace loader
