// How settings values read as text, shared by the .reg file and everything that shows values:
// a value is text when its bytes are printable characters (none or more) ending in one NUL.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace board {

bool IsTextValue(const std::vector<uint8_t>& bytes);
// A 4-byte value as the little-endian number it holds.
uint32_t NumberValue(const std::vector<uint8_t>& bytes);

void AppendUtf8(std::string& out, char32_t c);
// UTF-16 as UTF-8; a lone surrogate, which only UTF-16 can carry, gives nothing.
std::optional<std::string> Utf16ToUtf8(const std::u16string& text);

}  // namespace board
