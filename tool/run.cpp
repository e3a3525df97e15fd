#include "run.h"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "board/miniport.h"
#include "echo.h"

namespace tool {

namespace {
bool AddsCost(UsesBoard uses) {
    return uses == UsesBoard::Yes || uses == UsesBoard::Initialises;
}
}  // namespace

CommandResult RunCommand(Session& session, const Command& command, const Args& args,
                         bool on_command_line) {
    if (command.uses_board == UsesBoard::Yes ||
        (command.uses_board == UsesBoard::Looks && on_command_line))
        session.EnsureInitialised();
    board::Board& board = session.board();
    const uint64_t accesses_before = board.port_accesses();
    const uint64_t ns_before = board.now_ns();
    CommandResult result = command.run(session, args);
    if (AddsCost(command.uses_board)) {
        result.json["cost"] = {{"port_accesses", board.port_accesses() - accesses_before},
                               {"virtual_ns", board.now_ns() - ns_before}};
    }
    return result;
}

bool ReportSaveFailures(Session& session) {
    std::vector<std::string> failures = session.board().miniport().store().take_save_failures();
    if (failures.empty()) return false;
    std::fflush(stdout);  // after the command's own output, which shows what the library answered
    // The same reason again and again (a script on a file it may not write) is said once.
    static std::string last_reported;
    for (const std::string& failure : failures) {
        if (failure == last_reported) continue;
        fmt::print(stderr, "error: {}\n", OneSafeLine(failure));
        last_reported = failure;
    }
    return true;
}

void PrintResult(const CommandResult& result, bool json, std::FILE* out) {
    if (result.json.is_null() && result.text.empty()) return;  // printed as it went (script)
    if (json) {
        fmt::print(
            out, "{}\n",
            result.json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
        return;
    }
    // A command that shows nothing for a person (a drawing sent to stdout) gets no cost line.
    if (result.text.empty()) return;
    fmt::print(out, "{}", result.text);
    if (result.text.back() != '\n') fmt::print(out, "\n");
    if (result.cost_in_text && result.json.contains("cost")) {
        const auto& cost = result.json["cost"];
        fmt::print(out, "cost: {} port accesses, {} ns\n", cost["port_accesses"].get<uint64_t>(),
                   cost["virtual_ns"].get<uint64_t>());
    }
}

}  // namespace tool
