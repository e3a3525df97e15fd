// Running one command under the framework's rules, and printing what it returns.
#pragma once

#include <cstdio>

#include "command.h"
#include "session.h"

namespace tool {

// Initialises the context first when the command uses the board (not counted), runs it, and
// adds "cost" (port accesses and virtual time of the command) for commands that call the
// library on the board. on_command_line: a lone command, not a script line.
CommandResult RunCommand(Session& session, const Command& command, const Args& args,
                         bool on_command_line);

// One JSON line with --json, else the text (and a cost line when there is one).
void PrintResult(const CommandResult& result, bool json, std::FILE* out = stdout);

// Prints "error: <file>: cannot save the settings: <reason>" on stderr for the settings writes
// that could not be saved since the last call (a reason said just before is not repeated); true
// when there was one.
bool ReportSaveFailures(Session& session);

}  // namespace tool
