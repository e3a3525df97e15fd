#include "hw/register_window.h"

#include "hw/crtc_indices.h"
#include "hw/ports.h"
#include "platform/platform.h"

namespace ruziru {

namespace {
constexpr uint8_t kWindowControl = crtc::kWindowControl;

// The CRTC index is rewritten before every data access: the hardware wants the pair each time.
uint8_t ReadWindowControl() {
    PortWrite8(ports::kCrtcIndex, kWindowControl);
    return PortRead8(ports::kCrtcData);
}

void WriteWindowControl(uint8_t value) {
    PortWrite8(ports::kCrtcIndex, kWindowControl);
    PortWrite8(ports::kCrtcData, value);
}

uint8_t AddressMode(uint8_t saved) {
    return static_cast<uint8_t>((saved & 0xFB) | 0x03);
}
uint8_t WriteMode(uint8_t saved) {
    return static_cast<uint8_t>(saved | 0x07);
}
uint8_t ReadMode(uint8_t saved) {
    return static_cast<uint8_t>((saved & 0xFD) | 0x05);
}

void SelectAddress(uint8_t saved, uint32_t address) {
    WriteWindowControl(AddressMode(saved));
    PortWrite32(ports::kWindowLow, address);
}
}  // namespace

uint32_t ReadWindow32(TimingContext* /*context*/, uint32_t address) {
    uint8_t saved = ReadWindowControl();
    SelectAddress(saved, address);
    WriteWindowControl(ReadMode(saved));
    uint32_t value = PortRead32(ports::kWindowLow);
    WriteWindowControl(saved);
    return value;
}

// The data goes out as two 16-bit halves, low first: the window takes no 32-bit data write.
void WriteWindow32(TimingContext* /*context*/, uint32_t address, uint32_t value) {
    uint8_t saved = ReadWindowControl();
    SelectAddress(saved, address);
    WriteWindowControl(WriteMode(saved));
    PortWrite16(ports::kWindowLow, static_cast<uint16_t>(value & 0xFFFF));
    PortWrite16(ports::kWindowHigh, static_cast<uint16_t>(value >> 16));
    WriteWindowControl(saved);
}

}  // namespace ruziru
