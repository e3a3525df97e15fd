// The .reg reader on any bytes: it either refuses them with a RegFileError naming the file
// and a line of it, or it reads values that the writer puts back into a file which reads as
// the same values and is written the same way again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// "" when the reader and writer kept every rule on the bytes; else the rule they broke.
std::string CheckRegFileInput(const uint8_t* data, size_t size);

}  // namespace fuzz
