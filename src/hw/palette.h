// The 256-entry DAC palette: red, green, blue per entry, as the DAC data port delivers them.
#pragma once

#include <array>
#include <cstdint>

namespace ruziru {

inline constexpr unsigned kPaletteBytes = 768;
using PaletteBuffer = std::array<uint8_t, kPaletteBytes>;

void SavePalette(PaletteBuffer& buffer);
void RestorePalette(const PaletteBuffer& buffer);
// Every entry becomes red 0, green level, blue 0.
void FillPaletteGreen(uint8_t level);

}  // namespace ruziru
