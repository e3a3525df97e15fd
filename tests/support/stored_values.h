// The bytes of a stored value as the settings store keeps them: a number as four little-endian
// bytes, a text with its terminating zero.
#pragma once

#include <cstdint>
#include <string>

#include "board/reg_file.h"

namespace stored_values {

inline board::ValueBytes Number(uint32_t value) {
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

inline board::ValueBytes Text(const std::string& text) {
    board::ValueBytes bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

}  // namespace stored_values
