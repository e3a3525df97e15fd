// Parsing of the tool's numbers, sizes and modes (WIDTHxHEIGHTxBPP[@HZ]). Each throws UsageError
// with a message that names what was wrong.
#pragma once

#include <cstdint>
#include <string>

#include "ruziru/ruziru.h"

namespace tool {

uint32_t ParseU32(const std::string& text, const std::string& what);  // decimal or 0x hex
int64_t ParseI64(const std::string& text, const std::string& what);
uint32_t ParseSize(const std::string& text);  // bytes, or with K or M
// WIDTHxHEIGHTxBPP[@HZ]; @HZ sets RefreshWord (omitted: 0).
ModeRequest ParseMode(const std::string& text);

}  // namespace tool
