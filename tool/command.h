// How the tool's commands are written: each command is one file under tool/commands/ that
// registers itself with a static Registrar. The same command serves the command line and a
// script line; main, the option parsing and the script runner never need to know it.
//
//   namespace {
//   tool::CommandResult RunModes(tool::Session& session, const tool::Args& args) {
//       tool::ArgParser parser("modes", args);   // CLI11 underneath
//       parser.done();                           // throws tool::UsageError on leftovers
//       ...
//       return {json, text, 0};
//   }
//   const tool::Registrar kModes({"modes", "modes", "EnumerateModes", tool::UsesBoard::Yes,
//                                 tool::Where::Everywhere, RunModes});
//   }
#pragma once

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <vector>

namespace tool {

class Session;
using Args = std::vector<std::string>;

// A bad command line, script line or input file: "error: <what>" and exit status 2.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A command's --help: its text goes to stdout and the tool exits 0; nothing else runs.
struct HelpRequested {
    std::string text;
};

struct CommandResult {
    nlohmann::ordered_json
        json;           // the command's JSON object (the framework adds "cost" and "command")
    std::string text;   // the same for a person, printed without --json
    int exit_code = 0;  // 1 when the library refused (match, set, tv); otherwise 0
    bool cost_in_text = true;  // false: the text is pasted elsewhere; the cost is in --json only
};

// No: needs no board (tables, gtf). Yes: the context is initialised first and "cost" is added.
// Looks: reads the board and the context as they stand, makes no port access and gets no
// "cost"; as a single command on the command line the context is initialised first so that
// there is something to see. Initialises: the command runs Initialise itself (init, demo): no
// implicit initialisation, "cost" is added.
enum class UsesBoard { No, Yes, Looks, Initialises };
enum class Where { Everywhere, ScriptOnly, CommandLineOnly };

using CommandFn = CommandResult (*)(Session& session, const Args& args);

struct Command {
    const char* name;
    const char* usage;    // e.g. "match MODE [--pitch N] [--conservative] [--reserve LINES BYTES]"
    const char* summary;  // one line for --help
    UsesBoard uses_board;
    Where where;
    CommandFn run;
};

// Whether the command builds a board from the board options: all but the calculators (script,
// which needs no board itself, runs its lines on one).
inline bool TakesBoardOptions(const Command& command) {
    return command.uses_board != UsesBoard::No || command.where == Where::CommandLineOnly;
}

class Registrar {
  public:
    explicit Registrar(const Command& command);
};

// Every registered command, in name order.
const std::vector<Command>& Commands();
const Command* FindCommand(const std::string& name);

}  // namespace tool
