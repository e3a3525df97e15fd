// The video miniport as the kernel stands it in: QEMU's VGA has none of the board's firmware.
// It keeps a settings store in memory, the board state byte, and records the mode-set
// requests without acting on them.
#pragma once

#include <cstdint>

namespace ruziru_qemu {

// The handle the stand-in answers to; any other is refused.
inline constexpr uint32_t kMiniportHandle = 0x4D500001;

// Clears the store and puts in it the memory size the miniport reports.
void MiniportStart(uint32_t memorySize);
// Puts a 4-byte number in the store; false when the store is full.
bool MiniportPutNumber(const char* name, uint32_t value);
uint32_t MiniportModeSets();

}  // namespace ruziru_qemu
