// A device on the board's I/O bus: it answers the ports it plugged itself into.
#pragma once

#include <cstdint>

namespace board {

class PortDevice {
  public:
    virtual ~PortDevice() = default;
    virtual uint32_t in(uint16_t port, unsigned bits) = 0;
    virtual void out(uint16_t port, unsigned bits, uint32_t value) = 0;
};

}  // namespace board
