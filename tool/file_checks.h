// The files one run of the tool touches: the settings file, the outputs (--trace, --vcd,
// diagram's --svg) and what it only reads (the script, stdin under it, the DLL). They are
// checked before any is opened, so that an output can never overwrite an input, the store or
// another output.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "board/options.h"
#include "command.h"

namespace tool {

// Throws UsageError when a file name is empty, when two of the files are the same file and
// one of them is written (the same device and inode where it exists, the same absolute path
// where it does not), when more than one output goes to stdout ("-", or a name of the file
// stdout goes to), or when one does and stdout holds the JSON. Besides the board's files,
// `uses` are the command's (the script it reads, each --svg it writes) and the DLL; outputs
// that script lines name with the same option may be one file: the later line rewrites it.
void CheckFiles(const board::BoardOptions& options, const std::vector<FileUse>& uses,
                bool json_lines);

}  // namespace tool
