// The VGA's attribute controller: 21 registers behind one port for the index and the data
// writes (0x3C0), which a flip-flop tells apart, and a port for the data reads (0x3C1).
// Reading input status 1 (0x3DA) sets the flip-flop back to the index, so that a driver can
// start a write pair from a known state.
#pragma once

#include <array>
#include <cstdint>

namespace board {

class AttributeController {
  public:
    static constexpr unsigned kRegisters = 0x15;  // 16 palette registers, then 0x10-0x14
    static constexpr uint8_t kIndexBits = 0x1F;
    // Index bit 5: the palette address source. Clear, the palette registers take writes and
    // the display shows the overscan colour; set, the display runs.
    static constexpr uint8_t kPaletteSourceBit = 0x20;

    explicit AttributeController(const std::array<uint8_t, kRegisters>& power_on)
        : registers_(power_on) {}

    void write(uint8_t value) {
        if (!data_next_) {
            index_ = value & (kPaletteSourceBit | kIndexBits);
        } else {
            const unsigned index = index_ & kIndexBits;
            if (index < kRegisters) registers_[index] = value & writable(index);
        }
        data_next_ = !data_next_;
    }
    // The index register reads back with its palette address source bit, whichever write
    // comes next; the data of an index past the last register reads 0.
    uint8_t read_index() const { return index_; }
    uint8_t read_data() const {
        const unsigned index = index_ & kIndexBits;
        return index < kRegisters ? registers_[index] : 0;
    }
    void reset_flip_flop() { data_next_ = false; }

    bool data_next() const { return data_next_; }
    uint8_t reg(unsigned index) const { return registers_[index]; }

  private:
    // The bits each register holds: 6-bit palette entries, mode control without its reserved
    // bit 4, four planes' enables and their two status select bits, 4-bit panning and colour
    // select.
    static uint8_t writable(unsigned index) {
        constexpr uint8_t kPalette = 0x3F;
        constexpr std::array<uint8_t, kRegisters - 16> kControl = {0xEF, 0xFF, 0x3F, 0x0F, 0x0F};
        return index < 16 ? kPalette : kControl[index - 16];
    }

    std::array<uint8_t, kRegisters> registers_;
    uint8_t index_ = kPaletteSourceBit;  // the firmware leaves the display running
    bool data_next_ = false;
};

}  // namespace board
