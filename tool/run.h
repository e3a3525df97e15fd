// Running one parsed command under the framework's rules, and printing what it returns.
#pragma once

#include <cstdio>

#include "command.h"
#include "session.h"

namespace tool {

// Initialises the context first when the command uses the board (not counted), runs it, and
// sets the cost (port accesses and virtual time of the command) for commands that call the
// library on the board, and what became of its settings writes. on_command_line: a lone
// command, not a script line.
CommandResult RunInvocation(Session& session, const Invocation& invocation, bool on_command_line);

// The JSON object as printed: the command's fields, then "cost" when there is one, then
// "dll_stack_bytes" when the command called a hosted DLL, then "saved" when the command wrote
// to the settings file: false when a write did not reach it (a write it holds whose save then
// failed, as in a directory that could not be synced, is saved; the failure is reported all
// the same).
nlohmann::ordered_json& FinalJson(CommandResult& result);

// The object on one line.
void PrintJsonLine(const nlohmann::ordered_json& object, std::FILE* out = stdout);

// One JSON line with --json, else the text (and a cost line when there is one).
void PrintResult(CommandResult& result, bool json_lines, std::FILE* out = stdout);

// Prints "error: <file>: cannot save the settings: <reason>" on stderr for each of the
// command's settings writes that could not be saved (one reason once); true when there was one.
bool ReportSaveFailures(const CommandResult& result);

}  // namespace tool
