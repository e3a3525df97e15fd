/*
 * Copies the DAC palette out, writes it back or replaces it with one shade of green. Each routine
 * opens the pixel mask, then streams all 768 bytes through the data port.
 */
#include "hw/palette.h"

#include "hw/ports.h"
#include "platform/platform.h"

namespace ruziru {

namespace {
constexpr unsigned kEntries = 256;

void OpenPixelMask() {
    PortWrite8(ports::kDacPixelMask, 0xFF);
}
}  // namespace

void SavePalette(PaletteBuffer& buffer) {
    OpenPixelMask();
    // Set once: the DAC moves to the next entry after every third data read.
    PortWrite8(ports::kDacReadIndex, 0);
    for (uint8_t& byte : buffer)
        byte = PortRead8(ports::kDacData);
}

void RestorePalette(const PaletteBuffer& buffer) {
    OpenPixelMask();
    PortWrite8(ports::kDacWriteIndex, 0);
    for (uint8_t byte : buffer)
        PortWrite8(ports::kDacData, byte);
}

void FillPaletteGreen(uint8_t level) {
    OpenPixelMask();
    PortWrite8(ports::kDacWriteIndex, 0);
    for (unsigned entry = 0; entry < kEntries; ++entry) {
        PortWrite8(ports::kDacData, 0);
        PortWrite8(ports::kDacData, level);
        PortWrite8(ports::kDacData, 0);
    }
}

}  // namespace ruziru
