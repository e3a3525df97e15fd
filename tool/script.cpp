// The script command: many commands on one board and one context, one per line.
#include <fmt/format.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>

#include "arg_parser.h"
#include "command.h"
#include "run.h"
#include "session.h"
#include "shell_words.h"

namespace tool {

namespace {

struct ScriptLine {
    size_t number;     // from 1
    std::string text;  // as written, without surrounding blanks
    const Command* command;
    Args args;
};

std::string ReadScript(const std::optional<std::string>& file) {
    if (!file || *file == "-") return std::string(std::istreambuf_iterator<char>(std::cin), {});
    std::ifstream in(*file, std::ios::binary);
    if (!in) throw UsageError(fmt::format("cannot read the script {}", *file));
    std::string text((std::istreambuf_iterator<char>(in)), {});
    if (in.bad()) throw UsageError(fmt::format("cannot read the script {}", *file));
    return text;
}

std::string Trimmed(const std::string& text) {
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Every line is split and its command looked up before the first one runs, so that a
// malformed line leaves the board and the settings store untouched.
std::vector<ScriptLine> ParseScript(const std::string& source) {
    std::vector<ScriptLine> lines;
    std::istringstream in(source);
    std::string text;
    for (size_t number = 1; std::getline(in, text); ++number) {
        try {
            Args words = ShellWords(text);
            if (words.empty()) continue;
            if (words.front().starts_with("-"))
                throw UsageError(fmt::format(
                    "{}: board options go on the command line, before script", words.front()));
            const Command* command = FindCommand(words.front());
            if (command == nullptr || command->where == Where::CommandLineOnly)
                throw UsageError(fmt::format("'{}' is not a script command", words.front()));
            lines.push_back({number, Trimmed(text), command, Args(words.begin() + 1, words.end())});
        } catch (const UsageError& e) {
            throw UsageError(fmt::format("line {}: {}", number, e.what()));
        }
    }
    return lines;
}

CommandResult RunScript(Session& session, const Args& args) {
    ArgParser parser("script", args);
    std::optional<std::string> file;
    parser.positional("FILE", file,
                      "the script; none or -: standard input. One command a line, without "
                      "board options; # starts a comment");
    parser.done();

    for (const ScriptLine& line : ParseScript(ReadScript(file))) {
        CommandResult result;
        try {
            result = RunCommand(session, *line.command, line.args, false);
        } catch (const std::exception& e) {
            throw UsageError(fmt::format("line {}: {}", line.number, e.what()));
        }
        if (session.json()) {
            // The line first, then the command's own fields in their order.
            nlohmann::ordered_json object = {{"command", line.text}};
            if (result.json.is_object()) object.update(result.json);
            result.json = std::move(object);
        } else {
            fmt::print("> {}\n", line.text);
        }
        PrintResult(result, session.json());
        std::fflush(stdout);
    }
    return {};
}

const Registrar kScript({"script", "script [FILE]",
                         "runs the lines of FILE (or stdin) on one board and one context",
                         UsesBoard::No, Where::CommandLineOnly, RunScript});

}  // namespace

}  // namespace tool
