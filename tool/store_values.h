// How a value of the settings store is shown: a string when its bytes are printable
// characters (none or more) ending in one NUL, else an integer when it has exactly 4 bytes
// (little-endian), else an array of bytes.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace tool {

nlohmann::ordered_json StoreValueJson(const std::vector<uint8_t>& bytes);
// The same for a person: "text" with quotes, 12 (0xc), or hex bytes.
std::string StoreValueText(const std::vector<uint8_t>& bytes);
// A UTF-16 value name as UTF-8; a lone surrogate becomes U+FFFD.
std::string NameUtf8(const std::u16string& name);

}  // namespace tool
