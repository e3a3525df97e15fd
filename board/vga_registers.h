// The names of the VGA's ports and register indices, as the VGA documentation has them, and of
// the controller's CRTC extension registers that the board models.
#pragma once

#include <cstdint>

namespace board::vga {

// Ports (colour addressing: the CRTC and input status 1 at 0x3Dx).
inline constexpr uint16_t kAttributePort = 0x3C0;      // index and data writes, index read
inline constexpr uint16_t kAttributeReadPort = 0x3C1;  // data read
inline constexpr uint16_t kMiscWritePort = 0x3C2;      // written: miscellaneous output
inline constexpr uint16_t kInputStatus0Port = 0x3C2;   // read: input status 0
inline constexpr uint16_t kSequencerIndexPort = 0x3C4;
inline constexpr uint16_t kSequencerDataPort = 0x3C5;
inline constexpr uint16_t kPelMaskPort = 0x3C6;
inline constexpr uint16_t kPelReadIndexPort = 0x3C7;  // written: read index; read: DAC state
inline constexpr uint16_t kPelWriteIndexPort = 0x3C8;
inline constexpr uint16_t kPelDataPort = 0x3C9;
inline constexpr uint16_t kMiscReadPort = 0x3CC;
inline constexpr uint16_t kCrtcIndexPort = 0x3D4;
inline constexpr uint16_t kCrtcDataPort = 0x3D5;
inline constexpr uint16_t kInputStatus1Port = 0x3DA;

// CRTC indices: the VGA's 25 registers.
enum CrtcIndex : uint8_t {
    kCrtcHTotal = 0x00,
    kCrtcHDisplayEnd = 0x01,
    kCrtcHBlankStart = 0x02,
    kCrtcHBlankEnd = 0x03,
    kCrtcHSyncStart = 0x04,
    kCrtcHSyncEnd = 0x05,
    kCrtcVTotal = 0x06,
    kCrtcOverflow = 0x07,
    kCrtcPresetRow = 0x08,
    kCrtcMaxScanLine = 0x09,
    kCrtcCursorStart = 0x0A,
    kCrtcCursorEnd = 0x0B,
    kCrtcStartHigh = 0x0C,
    kCrtcStartLow = 0x0D,
    kCrtcCursorHigh = 0x0E,
    kCrtcCursorLow = 0x0F,
    kCrtcVSyncStart = 0x10,
    kCrtcVSyncEnd = 0x11,  // bit 7 protects 0x00-0x07
    kCrtcVDisplayEnd = 0x12,
    kCrtcOffset = 0x13,
    kCrtcUnderline = 0x14,
    kCrtcVBlankStart = 0x15,
    kCrtcVBlankEnd = 0x16,
    kCrtcMode = 0x17,
    kCrtcLineCompare = 0x18,
    // The controller's extensions, from 0x19 on: written only while the sequencer's lock
    // register holds the unlock value.
    kCrtcFirstExtension = 0x19,
    kCrtcOffsetHigh = 0x19,      // bits 5-7: the offset's bits 8-10
    kCrtcClockControl = 0x1A,    // timing extension
    kCrtcVerticalHigh = 0x25,    // bit 10 of the vertical counters, bit 6 of blank end
    kCrtcHorizontalHigh = 0x2D,  // bit 8 of the horizontal cell counters
    kCrtcWindowControl = 0x38,   // what the next register window access means
    kCrtcBusSense = 0x3E,        // bit 3: the two-wire bus's data line
    kCrtcBusLines = 0x3F,        // bit 5 SCL out, bit 4 SDA out
};
inline constexpr uint8_t kCrtcProtectBit = 0x80;       // in kCrtcVSyncEnd
inline constexpr uint8_t kCrtcLineCompare8Bit = 0x10;  // in kCrtcOverflow, never protected
inline constexpr uint8_t kCrtcDoubleScanBit = 0x80;    // in kCrtcMaxScanLine
inline constexpr uint8_t kCrtcDoubleWordBit = 0x40;    // in kCrtcUnderline: memory in dwords
inline constexpr uint8_t kBusSenseSdaBit = 0x08;       // in kCrtcBusSense

// Sequencer indices.
enum SequencerIndex : uint8_t {
    kSeqReset = 0x00,
    kSeqClockMode = 0x01,
    kSeqPlaneWrite = 0x02,
    kSeqCharacterMap = 0x03,
    kSeqMemoryMode = 0x04,
    kSeqExtensionLock = 0x06,  // the controller's: kUnlockValue opens the extensions
};
inline constexpr uint8_t kUnlockValue = 0x57;

// Attribute controller indices after the 16 palette registers.
enum AttributeIndex : uint8_t {
    kAttrModeControl = 0x10,
    kAttrOverscan = 0x11,
    kAttrPlaneEnable = 0x12,
    kAttrPixelPanning = 0x13,
    kAttrColourSelect = 0x14,
};

// The miscellaneous output register: bit 0 colour addressing (the CRTC at 0x3Dx), bit 1 the
// frame buffer enabled, bits 2-3 the clock, bit 5 the odd/even page, bits 6-7 the sync
// polarities. Bit 4 is reserved and reads 0.
inline constexpr uint8_t kMiscReservedBit = 0x10;

// Input status bits.
inline constexpr uint8_t kStatus0ComparatorBit = 0x10;  // the DAC comparator
inline constexpr uint8_t kStatus1BlankedBit = 0x01;     // not in the active display
inline constexpr uint8_t kStatus1RetraceBit = 0x08;     // vertical retrace

// DAC state, read at kPelReadIndexPort: which index was written last.
inline constexpr uint8_t kDacStateWriting = 0x00;
inline constexpr uint8_t kDacStateReading = 0x03;

}  // namespace board::vga
