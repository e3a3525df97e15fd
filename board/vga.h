// The VGA register set of the graphics controller: CRTC (0x3D4/0x3D5) with its extension
// registers, sequencer (0x3C4/0x3C5), attribute controller (0x3C0/0x3C1), DAC (0x3C6-0x3C9),
// the miscellaneous output (written at 0x3C2, read at 0x3CC) and the two input status
// registers (0x3C2 with the DAC comparator, 0x3DA with the display-enable and retrace bits).
// The board has no graphics controller (0x3CE/0x3CF), and the CRTC stays at 0x3Dx whatever
// the miscellaneous output's addressing bit says.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "board/attribute_controller.h"
#include "board/bus_lines.h"
#include "board/display_timing.h"
#include "board/port_device.h"
#include "board/two_wire_bus.h"
#include "board/vga_registers.h"

namespace board {

class Board;

class Vga final : public PortDevice {
  public:
    static constexpr uint8_t kBusLines = vga::kCrtcBusLines;

    explicit Vga(Board& board);

    static constexpr uint16_t kPorts[] = {
        vga::kAttributePort,      vga::kAttributeReadPort, vga::kInputStatus0Port,
        vga::kSequencerIndexPort, vga::kSequencerDataPort, vga::kPelMaskPort,
        vga::kPelReadIndexPort,   vga::kPelWriteIndexPort, vga::kPelDataPort,
        vga::kMiscReadPort,       vga::kCrtcIndexPort,     vga::kCrtcDataPort,
        vga::kInputStatus1Port};
    static bool decodes(uint16_t port);

    uint32_t in(uint16_t port, unsigned bits) override;
    void out(uint16_t port, unsigned bits, uint32_t value) override;

    // The CRTC index and data ports and the DAC's data writes, the ports a mode set uses most
    // after the timer's: defined here so that the board reaches them directly rather than
    // through the port table.
    void select_crtc(uint8_t index) { crtc_index_ = index; }
    uint8_t read_crtc_data() const { return read_crtc(crtc_index_); }
    // A write of CRTC 0x3F, most of a TV mode set's CRTC writes, drives the bus here, without
    // the call.
    void write_crtc_data(uint8_t value) {
        if (crtc_index_ == vga::kCrtcBusLines && extensions_unlocked()) {
            timing_decoded_ = false;
            write_bus_lines(value);
            return;
        }
        write_crtc(crtc_index_, value);
    }
    // The bus the controller's lines (CRTC 0x3F bits 5 and 4) drive; the board connects it
    // once it has made it.
    void connect_bus(TwoWireBus& bus) { bus_ = &bus; }
    // The DAC holds red and green until blue comes, then writes the entry whole and moves to
    // the next one: the VGA's PEL data register is one 18-bit register loaded six bits a write,
    // the colour register written at the third. An entry is never shown half written.
    void write_dac_data(uint8_t value) {
        dac_held_[dac_held_bytes_] = value;
        if (++dac_held_bytes_ < kDacEntryBytes) return;
        dac_held_bytes_ = 0;
        const uint8_t before = background_level();
        std::copy_n(dac_held_.begin(), kDacEntryBytes, palette_.begin() + dac_write_position_);
        if (dac_write_position_ == 0 && background_level() != before) {
            previous_background_level_ = before;
            background_changed_ns_ = now_ns_;
        }
        dac_write_position_ = next_dac_entry(dac_write_position_);
    }

    // Direct views for the board's own devices and reports; they make no bus access.
    uint8_t crtc(uint8_t index) const { return crtc_[index]; }
    const std::array<uint8_t, 256>& crtc_registers() const { return crtc_; }
    uint8_t sequencer(uint8_t index) const { return sequencer_[index]; }
    const std::array<uint8_t, 256>& sequencer_registers() const { return sequencer_; }
    const std::array<uint8_t, 768>& palette() const { return palette_; }
    uint8_t pixel_mask() const { return pixel_mask_; }
    const AttributeController& attribute() const { return attribute_; }
    uint8_t misc_output() const { return misc_output_; }
    bool extensions_unlocked() const {
        return sequencer_[vga::kSeqExtensionLock] == vga::kUnlockValue;
    }
    bool timing_protected() const {
        return (crtc_[vga::kCrtcVSyncEnd] & vga::kCrtcProtectBit) != 0;
    }

    // The board's firmware (the miniport's mode set) programs the CRTC as the BIOS would:
    // directly, past the protection and the lock.
    void firmware_write_crtc(uint8_t index, uint8_t value) {
        crtc_[index] = value;
        timing_decoded_ = false;
    }

    // The timing the CRTC and the pixel synthesiser hold, as programmed_display_timing decodes
    // it. The status ports are polled hundreds of times a mode set, so it is decoded again only
    // after a CRTC or register window write.
    const DisplayTiming& display_timing() const;

    uint8_t input_status0() const;
    uint8_t input_status1() const;

  private:
    void power_on_text();
    static constexpr unsigned kDacEntryBytes = 3;  // red, green, blue

    uint8_t in_byte(uint16_t port);
    void out_byte(uint16_t port, uint8_t value);

    void write_crtc(uint8_t index, uint8_t value);
    void write_bus_lines(uint8_t value) {
        crtc_[vga::kCrtcBusLines] = value;
        static_assert(bus_lines::kScl == 0x20 >> 4 && bus_lines::kSda == 0x10 >> 4);
        bus_->drive_master(value >> 4 & bus_lines::kBoth);
    }
    uint8_t read_crtc(uint8_t index) const {
        return index == vga::kCrtcBusSense ? read_bus_sense() : crtc_[index];
    }
    // CRTC 0x3E with bit 3 the data line's level on the two-wire bus.
    uint8_t read_bus_sense() const;
    // The DAC's byte position moves on after each access and wraps after the last entry.
    unsigned next_dac_position(unsigned position) const {
        return position + 1 == palette_.size() ? 0 : position + 1;
    }
    unsigned next_dac_entry(unsigned position) const {
        return position + kDacEntryBytes == palette_.size() ? 0 : position + kDacEntryBytes;
    }
    uint8_t read_dac_data();
    // The strongest of the three outputs for palette entry 0, the entry the DAC drives for
    // the cleared frame buffer.
    uint8_t background_level() const { return std::max({palette_[0], palette_[1], palette_[2]}); }
    uint8_t background_level_at(uint64_t ns) const;

    Board& board_;
    const uint64_t& now_ns_;  // the board's clock
    TwoWireBus* bus_ = nullptr;

    // ---- The model: the registers as the hardware holds them. ----
    std::array<uint8_t, 256> crtc_{};
    uint8_t crtc_index_ = 0;
    std::array<uint8_t, 256> sequencer_{};
    uint8_t sequencer_index_ = 0;
    std::array<uint8_t, 768> palette_{};
    uint8_t pixel_mask_ = 0xFF;
    unsigned dac_read_position_ = 0;   // byte position in the palette, 0 to 767
    unsigned dac_write_position_ = 0;  // the first byte of the entry the next write fills
    std::array<uint8_t, kDacEntryBytes> dac_held_{};
    unsigned dac_held_bytes_ = 0;
    bool dac_reading_ = false;
    AttributeController attribute_;
    uint8_t misc_output_;
    // The background level before its last change, and when that change happened: the
    // comparator only sees a new level once the display has shown it.
    uint8_t previous_background_level_ = 0;
    uint64_t background_changed_ns_ = 0;

    // ---- Speed cache: the timing decoded from the registers above, decoded again only after
    // a CRTC write (timing_decoded_ cleared) or a register window write. ----
    mutable DisplayTiming decoded_timing_;
    mutable bool timing_decoded_ = false;
    mutable uint64_t timing_window_writes_ = 0;
};

}  // namespace board
