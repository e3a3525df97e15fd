/*
 * Hands the constant kStore text to WriteFile as a string.
 */
#include "store_fixture.h"

#include <string>

#include "tool_support.h"

namespace tool_support {

void WriteStore(const std::filesystem::path& path) {
    WriteFile(path, std::string(kStore));
}

}  // namespace tool_support
