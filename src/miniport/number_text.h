// Numbers as the texts of the settings store hold them.
#pragma once

#include <cstdint>

namespace ruziru {

inline constexpr unsigned kNumberTextBytes = 12;  // "-" and 10 digits, with the NUL

int32_t ParseNumber(const char* text, uint32_t base);
// out holds kNumberTextBytes. Bases 2 to 16; a value that needs more than 10 digits (only in
// bases 2 to 9) gives the empty text, as a base out of range does.
char* FormatNumber(char* out, uint32_t value, int32_t base);

}  // namespace ruziru
