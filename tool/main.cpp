// The ruziru command: board options, then one command and its own arguments.
#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/miniport.h"
#include "board_options.h"
#include "command.h"
#include "echo.h"
#include "file_checks.h"
#include "files/little_endian.h"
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
    if (name.empty()) throw tool::UsageError("an empty command name (see ruziru --help)");
    if (name.starts_with("-"))
        throw tool::UsageError(fmt::format("unknown option '{}'{} (see ruziru --help)",
                                           tool::Echo(name),
                                           tool::Suggestion(name, tool::BoardOptionNames())));
    const tool::Command* command = tool::FindCommand(name);
    if (command == nullptr || command->where == tool::Where::ScriptOnly)
        throw tool::UsageError(fmt::format("unknown command '{}'{} (see ruziru --help)",
                                           tool::Echo(name),
                                           tool::Suggestion(name, CommandLineCommands())));
    return *command;
}

bool g_error_reported = false;

void ReportError(const std::string& message) {
    std::fflush(stdout);
    fmt::print(stderr, "error: {}\n", tool::OneSafeLine(message));
    g_error_reported = true;
}

// The board reports its own memory size (--memory, 8M by default) over the one a settings file
// holds; a file that said otherwise is told so, on stderr, beside the command's own output.
void ReportReplacedMemorySize(board::Board& board) {
    const std::optional<uint32_t> held = board.miniport().replaced_memory_size();
    if (!held || !board.options().registry_path) return;
    const std::optional<board::SettingsStore::Bytes> now =
        board.miniport().store().get(board::SettingsStore::name("HardwareInformation.MemorySize"));
    fmt::print(stderr,
               "note: {}: its HardwareInformation.MemorySize of {} bytes is replaced by the "
               "board's {} (--memory, default 8M; --number HardwareInformation.MemorySize=N "
               "gives any value)\n",
               tool::OneSafeLine(*board.options().registry_path), *held,
               now && now->size() == 4 ? files::LittleEndian32(now->data()) : 0);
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
    const tool::Command& command = CommandFor(line.command.value_or(kDefaultCommand));
    // Every argument is parsed (a script's lines read and parsed) before any file is opened.
    tool::Invocation invocation;
    try {
        invocation = tool::ParseInvocation(command, line.args);
    } catch (const tool::HelpRequested& help_text) {
        fmt::print("{}", help_text.text);
        return 0;
    }
    tool::AddBoardOptions(line, invocation.board_args);
    if (line.library) invocation.files.push_back({"--library", *line.library, false, 0});
    // Before anything is opened: no output may land on an input, the store or another output.
    tool::CheckFiles(line.board, invocation.files, line.json);
    line.board.registry_only_read =
        invocation.only_reads_settings && line.board.numbers.empty() && line.board.texts.empty();
    const bool json = line.json;
    tool::Session session(std::move(line.board), json, line.library, line.library_stack);
    // Again now that the trace and the VCD exist: two names that only now show as one file
    // (through a link or another mount made meanwhile) are refused before anything is written.
    tool::CheckFiles(session.board().options(), invocation.files, json);
    ReportReplacedMemorySize(session.board());
    tool::CommandResult result = tool::RunInvocation(session, invocation, true);
    tool::PrintResult(result, line.json);
    int status = result.exit_code;
    if (tool::ReportSaveFailures(result)) status = kBadCommandLine;
    session.board().close_outputs();
    return status;
}

// stdout too must have been written whole: a full disk under a redirection is an error.
std::optional<std::string> StdoutError() {
    if (std::fflush(stdout) != 0)
        return fmt::format("stdout: cannot write: {}", std::strerror(errno));
    if (std::ferror(stdout) != 0) return std::string("stdout: cannot write");
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    // A file past the size limit (ulimit -f) is a failed write, reported, not a death by signal.
    std::signal(SIGXFSZ, SIG_IGN);
    int status = kBadCommandLine;
    try {
        status = Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        ReportError(e.what());
    } catch (...) {
        ReportError("unexpected failure");
    }
    if (std::optional<std::string> error = StdoutError()) {
        if (!g_error_reported) ReportError(*error);
        status = kBadCommandLine;
    }
    return status;
}
