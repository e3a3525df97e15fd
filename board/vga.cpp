#include "board/vga.h"

#include "board/board.h"
#include "board/monitor.h"
#include "board/two_wire_bus.h"

namespace board {

namespace {
// The 640 x 480 graphics timing the firmware leaves after boot (totals 800 x 525, sync at
// 656-752 and 490-492), in the controller's CRTC layout.
struct PowerOnRegister {
    uint8_t index;
    uint8_t value;
};
constexpr PowerOnRegister kPowerOnCrtc[] = {
    {0x00, 0x5F}, {0x01, 0x4F}, {0x02, 0x4F}, {0x03, 0x83}, {0x04, 0x52}, {0x05, 0x9E},
    {0x06, 0x0B}, {0x07, 0x2E}, {0x09, 0x00}, {0x10, 0xEA}, {0x11, 0x8C}, {0x12, 0xDF},
    {0x13, 0x50}, {0x15, 0xDF}, {0x16, 0x0C}, {0x17, 0xE3}, {0x1A, 0x06}, {0x25, 0x10},
    {0x2D, 0x00}, {0x38, 0x00}, {0x3F, 0x30},
};
constexpr PowerOnRegister kPowerOnSequencer[] = {
    {0x00, 0x03}, {0x01, 0x01}, {0x02, 0x0F}, {0x03, 0x00}, {0x04, 0x0E},
};
}  // namespace

Vga::Vga(Board& board) : board_(board) {
    for (const auto& r : kPowerOnCrtc)
        crtc_[r.index] = r.value;
    for (const auto& r : kPowerOnSequencer)
        sequencer_[r.index] = r.value;
    for (uint16_t port : {0x3C2, 0x3C4, 0x3C5, 0x3C6, 0x3C7, 0x3C8, 0x3C9, 0x3D4, 0x3D5, 0x3DA})
        board_.plug(port, *this);
}

uint8_t Vga::read_crtc(uint8_t index) const {
    if (index == kBusSense) {
        bool sda = board_.bus().sda();
        return static_cast<uint8_t>((crtc_[index] & ~0x08) | (sda ? 0x08 : 0));
    }
    return crtc_[index];
}

void Vga::write_crtc(uint8_t index, uint8_t value) {
    if (index <= 0x07 && (crtc_[kProtectRegister] & 0x80)) {
        // Protected: only the line compare bit 8 (CRTC 0x07 bit 4) still takes writes.
        if (index == 0x07)
            crtc_[index] = static_cast<uint8_t>((crtc_[index] & ~0x10) | (value & 0x10));
        return;
    }
    if (index >= kFirstExtension && !extensions_unlocked()) return;
    crtc_[index] = value;
    if (index == kBusLines) board_.bus().drive_master(value & 0x20, value & 0x10);
}

uint8_t Vga::read_dac_data() {
    uint8_t value = palette_[dac_read_position_];
    dac_read_position_ = (dac_read_position_ + 1) % palette_.size();
    return value;
}

void Vga::write_dac_data(uint8_t value) {
    palette_[dac_write_position_] = value;
    dac_write_position_ = (dac_write_position_ + 1) % palette_.size();
}

uint32_t Vga::in(uint16_t port, unsigned /*bits*/) {
    switch (port) {
        case 0x3C2:
            return board_.monitor().input_status0();
        case 0x3C4:
            return sequencer_index_;
        case 0x3C5:
            return sequencer_[sequencer_index_];
        case 0x3C6:
            return pixel_mask_;
        case 0x3C7:
            return 0x03;  // DAC state: reading
        case 0x3C8:
            return dac_write_position_ / 3;
        case 0x3C9:
            return read_dac_data();
        case 0x3D4:
            return crtc_index_;
        case 0x3D5:
            return read_crtc(crtc_index_);
        case 0x3DA:
            return board_.monitor().input_status1();
        default:
            return 0xFF;
    }
}

void Vga::out(uint16_t port, unsigned /*bits*/, uint32_t value) {
    uint8_t byte = static_cast<uint8_t>(value);
    switch (port) {
        case 0x3C4:
            sequencer_index_ = byte;
            break;
        case 0x3C5:
            sequencer_[sequencer_index_] = byte;
            break;
        case 0x3C6:
            pixel_mask_ = byte;
            break;
        case 0x3C7:
            dac_read_position_ = byte * 3u;
            break;
        case 0x3C8:
            dac_write_position_ = byte * 3u;
            break;
        case 0x3C9:
            write_dac_data(byte);
            break;
        case 0x3D4:
            crtc_index_ = byte;
            break;
        case 0x3D5:
            write_crtc(crtc_index_, byte);
            break;
        default:
            break;
    }
}

}  // namespace board
