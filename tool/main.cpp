// The ruziru command: board options, then one command and its own arguments.
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "board_options.h"
#include "command.h"
#include "help_text.h"
#include "run.h"
#include "session.h"

namespace {

constexpr int kBadCommandLine = 2;
constexpr const char* kDefaultCommand = "demo";

std::vector<std::string> CommandLineCommands() {
    std::vector<std::string> names;
    for (const tool::Command& command : tool::Commands())
        if (command.where != tool::Where::ScriptOnly) names.push_back(command.name);
    return names;
}

const tool::Command& CommandFor(const std::string& name) {
    if (name.starts_with("-"))
        throw tool::UsageError(fmt::format("unknown option '{}'{} (see ruziru --help)", name,
                                           tool::Suggestion(name, tool::BoardOptionNames())));
    const tool::Command* command = tool::FindCommand(name);
    if (command == nullptr || command->where == tool::Where::ScriptOnly)
        throw tool::UsageError(fmt::format("unknown command '{}'{} (see ruziru --help)", name,
                                           tool::Suggestion(name, CommandLineCommands())));
    return *command;
}

// The error line stays one line whatever the message holds.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

bool AsksForHelp(const tool::Args& args) {
    return std::any_of(args.begin(), args.end(),
                       [](const std::string& arg) { return arg == "--help" || arg == "-h"; });
}

// A command's --help comes from its own argument declarations: it runs on a board of its own,
// with no files, and stops when its arguments are parsed, before any library call.
std::string CommandHelp(const tool::Command& command, const tool::Args& args) {
    tool::Session scratch(board::BoardOptions{}, false);
    try {
        command.run(scratch, args);
    } catch (const tool::HelpRequested& help) {
        return help.text;
    }
    return fmt::format("usage: ruziru [BOARD OPTIONS] {}\n{}.\n", command.usage, command.summary);
}

int Run(const std::vector<std::string>& argv) {
    bool help = false;
    tool::CommandLine line = tool::ParseCommandLine(argv, help);
    if (help) {
        fmt::print("{}", tool::HelpText());
        return 0;
    }
    if (line.version) {
        fmt::print("ruziru {}\n", RUZIRU_VERSION);
        return 0;
    }
    const tool::Command& command =
        CommandFor(line.command.empty() ? kDefaultCommand : line.command);
    if (AsksForHelp(line.args)) {
        fmt::print("{}", CommandHelp(command, line.args));
        return 0;
    }
    tool::Session session(std::move(line.board), line.json);
    tool::CommandResult result = tool::RunCommand(session, command, line.args, true);
    tool::PrintResult(result, line.json);
    return result.exit_code;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const tool::HelpRequested& help) {  // a script line's --help
        fmt::print("{}", help.text);
        return 0;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        fmt::print(stderr, "error: {}\n", OneLine(e.what()));
    } catch (...) {
        std::fflush(stdout);
        fmt::print(stderr, "error: unexpected failure\n");
    }
    return kBadCommandLine;
}
