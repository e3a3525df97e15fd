// Where the port instructions of a hosted DLL go: the trap and the patched sites carry out each
// access on a bus, which answers an `in` and takes an `out` of 8, 16 or 32 bits.
#pragma once

#include <cstdint>

namespace loader {

class PortBus {
  public:
    virtual uint32_t In(uint16_t port, unsigned bits) = 0;
    virtual void Out(uint16_t port, unsigned bits, uint32_t value) = 0;

  protected:
    ~PortBus() = default;
};

}  // namespace loader
