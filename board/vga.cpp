#include "board/vga.h"

#include <algorithm>
#include <iterator>

#include "board/board.h"
#include "board/bus_lines.h"
#include "board/display_timing.h"
#include "board/monitor.h"
#include "board/register_window.h"
#include "board/two_wire_bus.h"

namespace board {

namespace {
struct PowerOnRegister {
    uint8_t index;
    uint8_t value;
};

// clang-format off
// The 640 x 480 graphics timing the firmware leaves after boot (totals 800 x 525, sync at
// 656-752 and 490-492), in the controller's CRTC layout; CRTC 0x11 bit 7 keeps 0x00-0x07
// protected.
constexpr PowerOnRegister kPowerOnCrtc[] = {
    {vga::kCrtcHTotal, 0x5F},         {vga::kCrtcHDisplayEnd, 0x4F},
    {vga::kCrtcHBlankStart, 0x4F},    {vga::kCrtcHBlankEnd, 0x83},
    {vga::kCrtcHSyncStart, 0x52},     {vga::kCrtcHSyncEnd, 0x9E},
    {vga::kCrtcVTotal, 0x0B},         {vga::kCrtcOverflow, 0x2E},
    {vga::kCrtcMaxScanLine, 0x00},    {vga::kCrtcVSyncStart, 0xEA},
    {vga::kCrtcVSyncEnd, 0x8C},       {vga::kCrtcVDisplayEnd, 0xDF},
    {vga::kCrtcOffset, 0x50},         {vga::kCrtcVBlankStart, 0xDF},
    {vga::kCrtcVBlankEnd, 0x0C},      {vga::kCrtcMode, 0xE3},
    {vga::kCrtcClockControl, 0x06},   {vga::kCrtcVerticalHigh, 0x10},
    {vga::kCrtcHorizontalHigh, 0x00}, {vga::kCrtcWindowControl, 0x00},
    {vga::kCrtcBusLines, 0x30},
};
constexpr PowerOnRegister kPowerOnSequencer[] = {
    {vga::kSeqReset, 0x03},        {vga::kSeqClockMode, 0x01},  {vga::kSeqPlaneWrite, 0x0F},
    {vga::kSeqCharacterMap, 0x00}, {vga::kSeqMemoryMode, 0x0E},
};
// The sixteen colours of the firmware's graphics palette, 6-bit red, green, blue.
constexpr uint8_t kPowerOnPalette[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0x2A}, {0x00, 0x2A, 0x00}, {0x00, 0x2A, 0x2A},
    {0x2A, 0x00, 0x00}, {0x2A, 0x00, 0x2A}, {0x2A, 0x15, 0x00}, {0x2A, 0x2A, 0x2A},
    {0x15, 0x15, 0x15}, {0x15, 0x15, 0x3F}, {0x15, 0x3F, 0x15}, {0x15, 0x3F, 0x3F},
    {0x3F, 0x15, 0x15}, {0x3F, 0x15, 0x3F}, {0x3F, 0x3F, 0x15}, {0x3F, 0x3F, 0x3F},
};

// The 80 x 25 text mode a PC's video BIOS leaves after boot: 720 x 400 at 70 Hz (totals of
// 100 cells and 449 lines), cursor on lines 13 and 14, CRTC 0x11 bit 7 set.
constexpr uint8_t kTextCrtc[vga::kCrtcFirstExtension] = {
    0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
    0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF,
};
constexpr uint8_t kTextSequencer[vga::kSeqMemoryMode + 1] = {0x03, 0x00, 0x03, 0x00, 0x02};
// clang-format on

// The attribute controller and the miscellaneous output of each. The firmware's graphics mode
// takes its 16 colours from the DAC's first 16 entries, so its palette registers count 0 to 15;
// the text mode's are the EGA's colours (6 brown at 0x14, 8-15 the bright ones at 0x38-0x3F)
// with the blink and the line graphics on. Both end with the display running (index bit 5
// set) and the CRTC at 0x3Dx; the graphics mode's 480 lines take both syncs negative, the text
// mode's 400 lines a positive vertical sync, at the 28.322 MHz clock.
using AttributeRegisters = std::array<uint8_t, AttributeController::kRegisters>;
constexpr AttributeRegisters kGraphicsAttributes = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
                                                    0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D,
                                                    0x0E, 0x0F, 0x01, 0x00, 0x0F, 0x00, 0x00};
constexpr AttributeRegisters kTextAttributes = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14,
                                                0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D,
                                                0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00};
constexpr uint8_t kGraphicsMiscOutput = 0xE3;
constexpr uint8_t kTextMiscOutput = 0x67;

// The text mode's palette: the 64 colours of the EGA in the first 64 entries, the rest black.
// Bits 2, 1, 0 of the entry give two thirds of red, green, blue; bits 5, 4, 3 one third.
constexpr unsigned kEgaColours = 64;
uint8_t EgaLevel(unsigned entry, unsigned colour) {
    const unsigned strong = (entry >> (2 - colour)) & 1;
    const unsigned weak = (entry >> (5 - colour)) & 1;
    return static_cast<uint8_t>(strong * 0x2A + weak * 0x15);
}
}  // namespace

Vga::Vga(Board& board)
    : board_(board),
      now_ns_(board.clock()),
      attribute_(board.options().power_on == PowerOn::Text ? kTextAttributes : kGraphicsAttributes),
      misc_output_(board.options().power_on == PowerOn::Text ? kTextMiscOutput
                                                             : kGraphicsMiscOutput) {
    for (const auto& r : kPowerOnCrtc)
        crtc_[r.index] = r.value;
    for (const auto& r : kPowerOnSequencer)
        sequencer_[r.index] = r.value;
    for (unsigned entry = 0; entry < 16; ++entry)
        std::copy_n(kPowerOnPalette[entry], 3, palette_.begin() + 3 * entry);
    if (board_.options().power_on == PowerOn::Text) power_on_text();
    previous_background_level_ = background_level();
    for (uint16_t port : kPorts)
        board_.plug(port, *this);
}

bool Vga::decodes(uint16_t port) {
    return std::find(std::begin(kPorts), std::end(kPorts), port) != std::end(kPorts);
}

// The standard VGA registers as the text mode has them. A PC's video BIOS knows nothing of the
// controller's extension registers: they keep the values the board comes up with, which suit
// this timing too. CRTC 0x25 bit 4 is bit 6 of the horizontal blank end, which the text mode's
// 100-cell line needs (blanking from cell 80 to 98, 0x62); 0x1A holds 0x06 for every timing
// under 1280 pixels wide; 0x3F leaves both lines of the two-wire bus released.
void Vga::power_on_text() {
    std::copy(std::begin(kTextCrtc), std::end(kTextCrtc), crtc_.begin());
    std::copy(std::begin(kTextSequencer), std::end(kTextSequencer), sequencer_.begin());
    palette_.fill(0);
    for (unsigned entry = 0; entry < kEgaColours; ++entry)
        for (unsigned colour = 0; colour < 3; ++colour)
            palette_[3 * entry + colour] = EgaLevel(entry, colour);
}

uint8_t Vga::read_bus_sense() const {
    bool sda = bus_->sda();
    return static_cast<uint8_t>((crtc_[vga::kCrtcBusSense] & ~vga::kBusSenseSdaBit) |
                                (sda ? vga::kBusSenseSdaBit : 0));
}

void Vga::write_crtc(uint8_t index, uint8_t value) {
    timing_decoded_ = false;
    if (index == vga::kCrtcBusLines) {
        if (extensions_unlocked()) write_bus_lines(value);
        return;
    }
    if (index <= vga::kCrtcOverflow && timing_protected()) {
        // Protected: only the line compare bit 8 (CRTC 0x07 bit 4) still takes writes.
        if (index == vga::kCrtcOverflow)
            crtc_[index] = static_cast<uint8_t>((crtc_[index] & ~vga::kCrtcLineCompare8Bit) |
                                                (value & vga::kCrtcLineCompare8Bit));
        return;
    }
    if (index >= vga::kCrtcFirstExtension && !extensions_unlocked()) return;
    crtc_[index] = value;
}

const DisplayTiming& Vga::display_timing() const {
    const uint64_t window_writes = board_.window().writes();
    if (!timing_decoded_ || timing_window_writes_ != window_writes) {
        decoded_timing_ = programmed_display_timing(board_);
        timing_decoded_ = true;
        timing_window_writes_ = window_writes;
    }
    return decoded_timing_;
}

uint8_t Vga::read_dac_data() {
    uint8_t value = palette_[dac_read_position_];
    dac_read_position_ = next_dac_position(dac_read_position_);
    return value;
}

uint8_t Vga::background_level_at(uint64_t ns) const {
    return ns >= background_changed_ns_ ? background_level() : previous_background_level_;
}

// The comparator follows the DAC output during the active display and holds its result
// through blanking, so it answers for the level last shown on the screen.
uint8_t Vga::input_status0() const {
    std::optional<uint64_t> shown;
    if (!board_.options().blanking_stuck)
        shown = last_active_time(display_timing(), board_.now_ns());
    uint8_t level = shown ? background_level_at(*shown) : 0;
    return board_.monitor().comparator_below(level) ? vga::kStatus0ComparatorBit : 0;
}

uint8_t Vga::input_status1() const {
    const DisplayTiming& timing = display_timing();
    std::optional<ScanPosition> position = scan_position(timing, board_.now_ns());
    if (!position) return vga::kStatus1BlankedBit;  // no pixel clock: nothing is displayed
    uint8_t status = 0;
    if (board_.options().blanking_stuck || !in_active_display(timing, *position))
        status |= vga::kStatus1BlankedBit;
    if (position->line >= timing.v_sync_start &&
        position->line - timing.v_sync_start < timing.v_sync_width)
        status |= vga::kStatus1RetraceBit;
    return status;
}

// The VGA's registers are 8 bits wide on an 8-bit bus: a wider access reaches it as a byte
// access to each port it covers, the low byte to the lowest. So "out dx, ax" to an index port
// writes the index and then the register it selects, and "in ax, dx" reads both; a byte lane
// on a port the VGA does not decode reads all ones.
uint32_t Vga::in(uint16_t port, unsigned bits) {
    if (bits == 8) return in_byte(port);
    uint32_t value = 0;
    for (unsigned lane = 0; lane < bits / 8; ++lane) {
        const auto lane_port = static_cast<uint16_t>(port + lane);
        const uint32_t byte = decodes(lane_port) ? in_byte(lane_port) : 0xFF;
        value |= byte << (8 * lane);
    }
    return value;
}

void Vga::out(uint16_t port, unsigned bits, uint32_t value) {
    if (bits == 8) return out_byte(port, static_cast<uint8_t>(value));
    for (unsigned lane = 0; lane < bits / 8; ++lane) {
        const auto lane_port = static_cast<uint16_t>(port + lane);
        if (decodes(lane_port)) out_byte(lane_port, static_cast<uint8_t>(value >> (8 * lane)));
    }
}

uint8_t Vga::in_byte(uint16_t port) {
    switch (port) {
        case vga::kAttributePort:
            return attribute_.read_index();
        case vga::kAttributeReadPort:
            return attribute_.read_data();
        case vga::kInputStatus0Port:
            return input_status0();
        case vga::kSequencerIndexPort:
            return sequencer_index_;
        case vga::kSequencerDataPort:
            return sequencer_[sequencer_index_];
        case vga::kPelMaskPort:
            return pixel_mask_;
        case vga::kPelReadIndexPort:
            return dac_reading_ ? vga::kDacStateReading : vga::kDacStateWriting;
        case vga::kPelWriteIndexPort:
            return static_cast<uint8_t>(dac_write_position_ / kDacEntryBytes);
        case vga::kPelDataPort:
            return read_dac_data();
        case vga::kMiscReadPort:
            return misc_output_;
        case vga::kCrtcIndexPort:
            return crtc_index_;
        case vga::kCrtcDataPort:
            return read_crtc_data();
        case vga::kInputStatus1Port:
            attribute_.reset_flip_flop();
            return input_status1();
        default:
            return 0xFF;
    }
}

void Vga::out_byte(uint16_t port, uint8_t byte) {
    switch (port) {
        case vga::kAttributePort:
            attribute_.write(byte);
            break;
        case vga::kMiscWritePort:
            misc_output_ = static_cast<uint8_t>(byte & ~vga::kMiscReservedBit);
            break;
        case vga::kSequencerIndexPort:
            sequencer_index_ = byte;
            break;
        case vga::kSequencerDataPort:
            sequencer_[sequencer_index_] = byte;
            break;
        case vga::kPelMaskPort:
            pixel_mask_ = byte;
            break;
        // A new index starts a new entry: bytes held from a part-written one are dropped.
        case vga::kPelReadIndexPort:
            dac_read_position_ = byte * kDacEntryBytes;
            dac_held_bytes_ = 0;
            dac_reading_ = true;
            break;
        case vga::kPelWriteIndexPort:
            dac_write_position_ = byte * kDacEntryBytes;
            dac_held_bytes_ = 0;
            dac_reading_ = false;
            break;
        case vga::kPelDataPort:
            write_dac_data(byte);
            break;
        case vga::kCrtcIndexPort:
            select_crtc(byte);
            break;
        case vga::kCrtcDataPort:
            write_crtc_data(byte);
            break;
        default:
            break;
    }
}

}  // namespace board
