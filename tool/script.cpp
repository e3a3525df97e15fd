// The script command: many commands on one board and one context, one per line.
#include <fmt/format.h>

#include <optional>
#include <sstream>
#include <vector>

#include "arg_parser.h"
#include "command.h"
#include "echo.h"
#include "files/bounded_read.h"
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

// Scripts are written by hand or by a small generator: 1 MiB is some 50,000 lines.
constexpr size_t kScriptLimit = size_t{1} << 20;

// The whole script from a file (a pipe or a FIFO too) or from stdin.
std::string ReadScript(const std::optional<std::string>& file) {
    if (file && file->empty()) throw UsageError("script: the file name is empty");
    const bool from_stdin = !file || *file == "-";
    try {
        return from_stdin ? files::ReadBoundedStdin(kScriptLimit)
                          : files::ReadBounded(*file, kScriptLimit, files::Kinds::RegularOrPipe);
    } catch (const files::FileError& e) {
        throw UsageError(fmt::format("cannot read the script {}: {}",
                                     from_stdin ? "stdin" : Echo(*file), e.reason()));
    }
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
                throw UsageError(
                    fmt::format("{}: board options go on the command line, before script",
                                Echo(words.front())));
            const Command* command = FindCommand(words.front());
            if (command == nullptr || command->where == Where::CommandLineOnly)
                throw UsageError(fmt::format("'{}' is not a script command", Echo(words.front())));
            lines.push_back({number, Trimmed(text), command, Args(words.begin() + 1, words.end())});
        } catch (const UsageError& e) {
            throw UsageError(fmt::format("line {}: {}", number, e.what()));
        }
    }
    return lines;
}

// Every line's arguments are checked by running the lines on a board of their own that has
// no files, so that no line runs on the real board before all of them are known to be well
// formed. Only argument errors count here: anything else depends on the real board's state
// and is reported when the real line runs.
void CheckLines(const Session& real, const std::vector<ScriptLine>& lines) {
    Session checker(Session::CheckingFor{real});
    for (const ScriptLine& line : lines) {
        try {
            RunCommand(checker, *line.command, line.args, false);
        } catch (const UsageError& e) {
            throw UsageError(fmt::format("line {}: {}; nothing was run", line.number, e.what()));
        } catch (const std::exception&) {
        }
    }
}

CommandResult RunScript(Session& session, const Args& args) {
    ArgParser parser("script", args);
    std::optional<std::string> file;
    parser.positional("FILE", file,
                      "the script; none or -: standard input. One command a line, without "
                      "board options; # starts a comment");
    parser.done();

    const std::vector<ScriptLine> lines = ParseScript(ReadScript(file));
    CheckLines(session, lines);
    bool unsaved = false;
    for (const ScriptLine& line : lines) {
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
            fmt::print("> {}\n", OneSafeLine(line.text));
        }
        PrintResult(result, session.json());
        std::fflush(stdout);
        // A write that could not be saved is reported at its line; the script goes on to its
        // end, and then exits 2.
        if (ReportSaveFailures(session)) unsaved = true;
    }
    return {{}, {}, unsaved ? 2 : 0};
}

const Registrar kScript({"script", "script [FILE]",
                         "runs the lines of FILE (or stdin) on one board and one context",
                         UsesBoard::No, Where::CommandLineOnly, RunScript});

}  // namespace

}  // namespace tool
