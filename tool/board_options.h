// The board options of the command line, parsed into board::BoardOptions.
#pragma once

#include <string>
#include <vector>

#include "board/options.h"
#include "command.h"

namespace tool {

struct CommandLine {
    board::BoardOptions board;
    bool json = false;
    std::string command;  // empty: none given
    Args args;            // the command's own arguments
};

// Parses the options before the command, then takes the command and its arguments. Throws
// UsageError. `help` is set instead when --help comes before the command.
CommandLine ParseCommandLine(const std::vector<std::string>& argv, bool& help);

// The --help text: usage, board options, commands.
std::string HelpText();

}  // namespace tool
