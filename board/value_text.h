// How settings values read as text, shared by the .reg file and everything that shows values:
// a value is text when its bytes are printable characters (none or more) ending in one NUL.
#pragma once

#include <cstdint>
#include <vector>

namespace board {

bool IsTextValue(const std::vector<uint8_t>& bytes);
// A 4-byte value as the little-endian number it holds.
uint32_t NumberValue(const std::vector<uint8_t>& bytes);

}  // namespace board
