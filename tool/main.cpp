// The ruziru command: board options, then one command and its own arguments.
#include <fmt/format.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "board_options.h"
#include "command.h"
#include "run.h"
#include "session.h"

namespace {

constexpr int kBadCommandLine = 2;
constexpr const char* kDefaultCommand = "demo";

const tool::Command& CommandFor(const std::string& name) {
    if (name.starts_with("-"))
        throw tool::UsageError(fmt::format("unknown option {} (see ruziru --help)", name));
    const tool::Command* command = tool::FindCommand(name);
    if (command == nullptr || command->where == tool::Where::ScriptOnly)
        throw tool::UsageError(fmt::format("unknown command '{}' (see ruziru --help)", name));
    return *command;
}

// The error line stays one line whatever the message holds.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

bool AsksForHelp(const tool::Args& args) {
    return args.size() == 1 && (args[0] == "--help" || args[0] == "-h");
}

int Run(const std::vector<std::string>& argv) {
    bool help = false;
    tool::CommandLine line = tool::ParseCommandLine(argv, help);
    if (help) {
        fmt::print("{}", tool::HelpText());
        return 0;
    }
    const tool::Command& command =
        CommandFor(line.command.empty() ? kDefaultCommand : line.command);
    if (AsksForHelp(line.args)) {
        fmt::print("usage: ruziru [BOARD OPTIONS] {}\n{}\n", command.usage, command.summary);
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
    } catch (const std::exception& e) {
        std::fflush(stdout);
        fmt::print(stderr, "error: {}\n", OneLine(e.what()));
    } catch (...) {
        std::fflush(stdout);
        fmt::print(stderr, "error: unexpected failure\n");
    }
    return kBadCommandLine;
}
