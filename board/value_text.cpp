/*
 * Classifies a settings value by its bytes alone, and reads numbers.
 */
#include "board/value_text.h"

#include <algorithm>

#include "files/little_endian.h"

namespace board {

bool IsTextValue(const std::vector<uint8_t>& bytes) {
    if (bytes.empty() || bytes.back() != 0) return false;
    // An inner NUL fails the range.
    return std::all_of(bytes.begin(), bytes.end() - 1,
                       [](uint8_t b) { return b >= 0x20 && b <= 0x7E; });
}

// Needs four bytes; the size is not checked here.
uint32_t NumberValue(const std::vector<uint8_t>& bytes) {
    return files::LittleEndian32(bytes.data());
}

}  // namespace board
