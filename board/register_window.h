// The controller's 32-bit internal registers, reached through the window data ports 0x3D0 and
// 0x3D2; CRTC 0x38 bits 0-2 say what the next access to the window means.
#pragma once

#include <array>
#include <cstdint>
#include <map>

#include "board/port_device.h"

namespace board {

class Board;

class RegisterWindow : public PortDevice {
  public:
    static constexpr uint32_t kMemoryType = 0x100000;  // read only: bits 3 and 4 from the straps
    static constexpr uint32_t kMemoryTiming = 0x100204;
    static constexpr uint32_t kBusTuning = 0x101000;
    static constexpr uint32_t kSynthesiser0 = 0x680500;
    static constexpr uint32_t kMemorySynthesiser = 0x680504;
    static constexpr uint32_t kPixelSynthesiser = 0x680508;
    static constexpr uint32_t kDisplayControl = 0x680600;
    static constexpr uint32_t kReferenceHz = 14318180;

    explicit RegisterWindow(Board& board);

    uint32_t in(uint16_t port, unsigned bits) override;
    void out(uint16_t port, unsigned bits, uint32_t value) override;

    // Direct views for the board's devices and reports; no bus access.
    uint32_t reg(uint32_t address) const;
    void firmware_write(uint32_t address, uint32_t value) {
        registers_[address] = value;
        ++writes_;
    }
    // Register writes so far, for a device that keeps what it worked out from the registers.
    uint64_t writes() const { return writes_; }
    const std::map<uint32_t, uint32_t>& registers() const { return registers_; }
    uint32_t address() const { return address_; }

    // The frequency a synthesiser word makes: floor(14,318,180 x N / (M x 2^P)) Hz (0 when M
    // is 0). index 0, 1, 2 = 0x680500, 0x680504, 0x680508.
    static uint32_t decode_synthesiser(uint32_t word);
    uint32_t synthesiser_hz(unsigned index) const;

  private:
    uint8_t mode() const;

    Board& board_;
    uint32_t address_ = 0;
    std::map<uint32_t, uint32_t> registers_;
    uint64_t writes_ = 0;
};

}  // namespace board
