// The PE reader on any bytes: it refuses them with a sentence whose fields are all filled in, or
// everything it hands out afterwards lies where a loader may write or jump: each relocation's
// four bytes and each import's address slot inside a section, each export inside a section or
// the export directory, and the entries no more than the file has room for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// "" when the reader kept every rule on the bytes; else the rule it broke.
std::string CheckPeReaderInput(const uint8_t* data, size_t size);

}  // namespace fuzz
