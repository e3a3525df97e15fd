// The files one run of the tool touches besides its script: the settings file and the outputs
// (--trace, --vcd, diagram's --svg). They are checked before any is opened, so that an output
// can never overwrite the store or another output.
#pragma once

#include <optional>
#include <string>

#include "board/options.h"
#include "command.h"

namespace tool {

// Throws UsageError when a file name is empty, when two of the files are the same file (the
// same device and inode where it exists, the same absolute path where it does not), when more
// than one output is "-" (stdout), or when one is and stdout holds the JSON.
void CheckFiles(const board::BoardOptions& options, const std::optional<std::string>& svg,
                bool json);

// The FILE of a "--svg FILE" (or "--svg=FILE") among a command's arguments.
std::optional<std::string> SvgArgument(const Args& args);

// The commands that never change the settings store: they may share its file with other
// readers.
bool OnlyReadsSettings(const std::string& command);

}  // namespace tool
