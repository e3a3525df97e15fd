// How a value of the settings store is shown to a person (its JSON is the board's SettingsJson):
// text when its bytes are printable characters (none or more) ending in one NUL, else a number
// when it has exactly 4 bytes (little-endian), else its bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tool {

// For a person: "text" with quotes, 12 (0xc), or hex bytes.
std::string StoreValueText(const std::vector<uint8_t>& bytes);
// A UTF-16 value name as UTF-8; a lone surrogate becomes U+FFFD.
std::string NameUtf8(const std::u16string& name);

}  // namespace tool
