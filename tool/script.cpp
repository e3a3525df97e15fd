// The script command: many commands on one board and one context, one per line. The script is
// read and every line parsed before the board and its settings store are made; then each line
// runs once.
#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string_view>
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

// Scripts are written by hand or by a generator: 64 MiB holds some four million lines of
// mode sets. The script is kept as read and nothing more per line (each line is parsed once to
// check the whole script and again when it runs), so its memory is its size.
constexpr size_t kScriptLimit = size_t{64} << 20;
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

struct ScriptArguments {
    std::string source;
};

// The whole script from a file (a pipe or a FIFO too) or from stdin, without an editor's
// byte-order mark, which is no part of the first command.
std::string ReadScript(const std::optional<std::string>& file) {
    if (file && file->empty()) throw UsageError("script: the file name is empty");
    const bool from_stdin = !file || *file == "-";
    std::string text;
    try {
        text = from_stdin ? files::ReadBoundedStdin(kScriptLimit)
                          : files::ReadBounded(*file, kScriptLimit,
                                               files::Kinds::RegularOrPipeAwaitingWriter);
    } catch (const files::FileError& e) {
        throw UsageError(fmt::format("cannot read the script {}: {}",
                                     from_stdin ? "stdin" : Echo(*file), e.reason()));
    }
    if (std::string_view(text).starts_with(kUtf8ByteOrderMark))
        text.erase(0, kUtf8ByteOrderMark.size());
    return text;
}

std::string Trimmed(std::string_view text) {
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(blanks) - first + 1));
}

// One line's command, parsed; nothing when the line holds none.
std::optional<Invocation> ParseLine(const std::string& text, size_t number) {
    Args words = ShellWords(text);
    if (words.empty()) return std::nullopt;
    const std::string& name = words.front();
    if (name.starts_with("-"))
        throw UsageError(
            fmt::format("{}: board options go on the command line, before script", Echo(name)));
    const Command* command = FindCommand(name);
    if (command == nullptr || command->where == Where::CommandLineOnly)
        throw UsageError(fmt::format("'{}' is not a script command", Echo(name)));
    Invocation invocation;
    try {
        invocation = ParseInvocation(*command, Args(words.begin() + 1, words.end()));
    } catch (const HelpRequested&) {
        throw UsageError(fmt::format(
            "{}: help is not a script command (ruziru {} --help shows it); nothing was run",
            command->name, command->name));
    } catch (const UsageError& e) {
        throw UsageError(fmt::format("{}; nothing was run", e.what()));
    }
    if (!invocation.board_args.empty())
        throw UsageError(fmt::format("{}: board options go on the command line, before script",
                                     Echo(invocation.board_args.front())));
    for (FileUse& use : invocation.files)
        use.line = number;
    return invocation;
}

// Calls visit(text, number) for every line of the script, numbered from 1.
template <typename Visit>
void ForEachLine(std::string_view source, Visit visit) {
    size_t number = 0;
    for (size_t start = 0; start < source.size();) {
        const size_t end = std::min(source.find('\n', start), source.size());
        const std::string text(source.substr(start, end - start));
        start = end + 1;
        visit(text, ++number);
    }
}

// One line parsed, its errors numbered.
std::optional<Invocation> ParseNumberedLine(const std::string& text, size_t number) {
    try {
        return ParseLine(text, number);
    } catch (const UsageError& e) {
        throw UsageError(fmt::format("line {}: {}", number, e.what()));
    }
}

// Every line is split, its command looked up and its arguments parsed before the first one
// runs, so that a malformed line leaves the board and the settings store untouched. Gives the
// files the lines name, for the checks of the whole invocation.
std::vector<FileUse> CheckScript(std::string_view source, bool& only_reads) {
    std::vector<FileUse> files;
    ForEachLine(source, [&](const std::string& text, size_t number) {
        if (std::optional<Invocation> invocation = ParseNumberedLine(text, number)) {
            files.insert(files.end(), invocation->files.begin(), invocation->files.end());
            only_reads = only_reads && invocation->only_reads_settings;
        }
    });
    return files;
}

CommandResult RunScript(Session& session, const ScriptArguments& arguments) {
    bool unsaved = false;
    ForEachLine(arguments.source, [&](const std::string& text, size_t number) {
        // Parsed as when the script was checked, so it parses again.
        const std::optional<Invocation> invocation = ParseNumberedLine(text, number);
        if (!invocation) return;
        const std::string line = Trimmed(text);
        CommandResult result;
        try {
            result = RunInvocation(session, *invocation, false);
        } catch (const std::exception& e) {
            throw UsageError(fmt::format("line {}: {}", number, e.what()));
        }
        if (session.json()) {
            // The line first, then the command's own fields in their order.
            nlohmann::ordered_json object = {{"command", line}};
            if (FinalJson(result).is_object()) object.update(result.json);
            PrintJsonLine(object);
        } else {
            fmt::print("> {}\n", OneSafeLine(line));
            PrintResult(result, false);
        }
        // Output that cannot be written is lost for every later line too: stop at once.
        if (std::fflush(stdout) != 0)
            throw std::runtime_error(fmt::format("stdout: cannot write: {}", std::strerror(errno)));
        // A write that could not be saved is reported at its line; the script goes on to its
        // end, and then exits 2.
        if (ReportSaveFailures(result)) unsaved = true;
    });
    CommandResult result;
    result.printed = true;
    result.exit_code = unsaved ? 2 : 0;
    return result;
}

Invocation ParseScriptCommand(ArgParser& parser) {
    std::optional<std::string> file;
    parser.positional("FILE", file,
                      "the script; none or -: standard input. One command a line, without "
                      "board options; # starts a comment");
    parser.done();
    ScriptArguments arguments{ReadScript(file)};
    bool only_reads = true;
    std::vector<FileUse> files = {{"script", file.value_or("-"), false, 0}};
    std::vector<FileUse> named = CheckScript(arguments.source, only_reads);
    files.insert(files.end(), named.begin(), named.end());
    Invocation invocation = Invoke(std::move(arguments), RunScript);
    invocation.files = std::move(files);
    invocation.only_reads_settings = only_reads;
    return invocation;
}

const Registrar kScript({"script", "script [FILE]",
                         "runs the lines of FILE (or stdin) on one board and one context",
                         UsesBoard::No, Where::CommandLineOnly, Settings::MayWrite,
                         ParseScriptCommand});

}  // namespace

}  // namespace tool
