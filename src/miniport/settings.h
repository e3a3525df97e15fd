// The named values of the settings store, reached through the miniport: raw values, 4-byte
// numbers with a default, per-mode texts, the record of the modes used.
#pragma once

#include <cstdint>

#include "ruziru/ruziru.h"

namespace ruziru {

inline constexpr unsigned kValueNameBytes = 80;  // a value name with its NUL
inline constexpr unsigned kTextValueBytes = 80;  // a text value as read back, with its NUL

// Bytes stored into the buffer; 0 when there is no value or the request failed. A value longer
// than the buffer is refused by the miniport and so reads as missing.
uint32_t ReadValue(TimingContext* context, const char* name, void* buffer, uint32_t size);
// 0 when stored, 1 when the request failed.
uint32_t WriteValue(TimingContext* context, const char* name, const void* data, uint32_t size);
uint32_t ReadNumber(TimingContext* context, const char* name, uint32_t fallback);
uint32_t WriteNumber(TimingContext* context, const char* name, uint32_t value);

// base followed by the non-zero numbers in decimal, joined by "x"; out holds kValueNameBytes.
char* BuildModeValueName(const char* base, uint32_t first, uint32_t second, uint32_t third,
                         uint32_t fourth, char* out);
// 0 when a text was read; 1 when none, with the text set empty. text holds kTextValueBytes and
// is always terminated.
uint32_t ReadModeText(TimingContext* context, const char* base, char* text, uint32_t first,
                      uint32_t second, uint32_t third, uint32_t fourth);
uint32_t WriteModeText(TimingContext* context, const char* base, const char* text, uint32_t first,
                       uint32_t second, uint32_t third, uint32_t fourth);
uint32_t RecordModeUsed(TimingContext* context, uint32_t width, uint32_t height,
                        uint32_t bitsPerPixel);
uint32_t ReadMemorySize(TimingContext* context);

}  // namespace ruziru
