// The board options of the command line, parsed into board::BoardOptions.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "board/options.h"
#include "command.h"

namespace tool {

struct CommandLine {
    board::BoardOptions board;
    bool json = false;
    bool version = false;                // --version
    std::optional<std::string> library;  // --library: the DLL that serves every call
    size_t library_stack = 0;            // --library-stack: its calls' stack, 0 the default
    std::optional<std::string> command;  // nothing: none given
    Args args;                           // the command's own arguments
    Args board_args;                     // the board options before the command, as typed
};

// Parses the options before the command, then takes the command and its arguments. Throws
// UsageError. `help` is set instead when --help comes before the command.
CommandLine ParseCommandLine(const std::vector<std::string>& argv, bool& help);
// The board options of `line` again, with those that followed the command (`more`) added: an
// option given both before and after is refused as given twice.
void AddBoardOptions(CommandLine& line, const Args& more);
// How many values the board option `name` ("--memory") takes, 0 for a flag; nothing when no
// board option has that name. --help and --version are not board options after a command.
std::optional<size_t> BoardOptionValueCount(const std::string& name);

// The --help text: usage, the commands by group, the board options by group.
std::string HelpText();
// Every board option's long name, "--memory" ...: what a mistyped option is held against.
std::vector<std::string> BoardOptionNames();

}  // namespace tool
