// The settings file the store tests start from: one key with one value, in the layout the
// store writes, so that a save which changes nothing leaves the same bytes.
#pragma once

#include <filesystem>
#include <string_view>

namespace tool_support {

inline constexpr std::string_view kStore =
    "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Board]\r\n"
    "\"TvContrast\"=dword:00000002\r\n\r\n";

// Writes kStore to path.
void WriteStore(const std::filesystem::path& path);

}  // namespace tool_support
