// How the tool's commands are written: each command is one file under tool/commands/ that
// registers itself with a static Registrar. A command has two steps: its parse step declares
// its arguments on the ArgParser it is given and returns an Invocation holding them, typed;
// its run step takes that invocation's arguments and the session. main and the script runner
// parse every command before any runs, and never need to know the command.
//
//   namespace {
//   struct InfoArguments { std::optional<uint32_t> size; };
//   tool::CommandResult RunInfo(tool::Session& session, const InfoArguments& arguments) {
//       ...
//       return {json, text, 0};   // only the one the session prints: session.json()
//   }
//   tool::Invocation ParseInfo(tool::ArgParser& parser) {
//       InfoArguments arguments;
//       parser.positional("N", arguments.size, "...");
//       parser.done();                           // throws tool::UsageError on leftovers
//       return tool::Invoke(std::move(arguments), RunInfo);
//   }
//   const tool::Registrar kInfo({"info", "info [N]", "GetAdapterInfo", tool::UsesBoard::Yes,
//                                tool::Where::Everywhere, tool::Settings::OnlyRead, ParseInfo});
//   }
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tool {

class ArgParser;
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

// The port accesses made and the virtual time that passed on the board during a command.
struct Cost {
    uint64_t port_accesses = 0;
    uint64_t virtual_ns = 0;
};

struct CommandResult {
    // The command's JSON object with --json (the framework adds "cost" and "command"); a
    // command builds only the report that is printed, so this stays null without --json.
    nlohmann::ordered_json json;
    std::string text;            // the same for a person, printed without --json (else left empty)
    int exit_code = 0;           // 1 when the library refused (match, set, tv); otherwise 0
    bool cost_in_text = true;    // false: the text is pasted elsewhere; the cost is in --json only
    bool printed = false;        // printed as it went (script): nothing more to print
    std::optional<Cost> cost{};  // set by the framework for the commands that call the library
    // set by the framework: the deepest stack a hosted DLL used in the command's calls
    std::optional<size_t> dll_stack_bytes{};
    // Set by the framework: how many settings writes of the command reached the settings file,
    // and each that could not be saved ("<file>: cannot save the settings: <reason>").
    uint64_t saves = 0;
    std::vector<std::string> save_failures{};
    // How many of the failed ones the file did not take (the others it holds, though a step
    // after the write failed: the sync of its directory, say).
    uint64_t saves_refused = 0;
};

// No: needs no board (tables, gtf). Yes: the context is initialised first and "cost" is added.
// Looks: reads the board and the context as they stand, makes no port access and gets no
// "cost"; as a single command on the command line the context is initialised first so that
// there is something to see. Initialises: the command runs Initialise itself (init, demo): no
// implicit initialisation, "cost" is added.
enum class UsesBoard { No, Yes, Looks, Initialises };
enum class Where { Everywhere, ScriptOnly, CommandLineOnly };
// OnlyRead: the command's library calls (Initialise, EnumerateModes, ValidateMode, ...) read
// settings and never write one, so it may share the settings file with other readers.
// MayWrite: it may set a mode or change a property, which the miniport saves.
enum class Settings { OnlyRead, MayWrite };

// A file a command reads or writes besides the board's own (the script, diagram's --svg),
// checked against the others before any is opened. "-" is stdin or stdout.
struct FileUse {
    std::string option;  // how it is named in a message: "--svg", "script"
    std::string path;
    bool output = true;
    size_t line = 0;  // the script line that names it; 0: the command line
};

struct Command;

// A command with its arguments parsed, ready to run.
struct Invocation {
    const Command* command = nullptr;  // set by ParseInvocation
    std::function<CommandResult(Session&)> run;
    std::vector<FileUse> files;
    // False when it may write a setting; the command's Settings unless the command decides
    // (a script only reads when each of its lines does).
    bool only_reads_settings = false;
    Args board_args;  // board options that followed the command, for the command line
};

// An invocation of run on the parsed arguments, which it keeps.
template <typename Arguments>
Invocation Invoke(Arguments arguments, CommandResult (*run)(Session&, const Arguments&)) {
    Invocation invocation;
    invocation.run = [arguments = std::move(arguments), run](Session& session) {
        return run(session, arguments);
    };
    return invocation;
}
// For a command without arguments.
Invocation Invoke(CommandResult (*run)(Session&));

using ParseFn = Invocation (*)(ArgParser& parser);

struct Command {
    const char* name;
    const char* usage;    // e.g. "match MODE [--pitch N] [--conservative] [--reserve LINES BYTES]"
    const char* summary;  // one line for --help
    UsesBoard uses_board;
    Where where;
    Settings settings;
    ParseFn parse;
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

// The command's parse step on args: throws UsageError for bad arguments, HelpRequested for
// --help.
Invocation ParseInvocation(const Command& command, const Args& args);

}  // namespace tool
