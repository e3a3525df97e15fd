/*
 * Runs one parsed command and prints what came of it. RunInvocation reads the board's and the
 * settings store's running counters before and after the command, and the differences become the
 * result's cost and save counts. PrintResult then writes that result as text or as one JSON line,
 * while ReportSaveFailures puts failed saves on stderr.
 */
#include "run.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/miniport.h"
#include "echo.h"

namespace tool {

namespace {
// A command marked Initialises is charged for its cost but gets no initialisation beforehand from
// RunInvocation, since that is its own work.
bool AddsCost(UsesBoard uses) {
    return uses == UsesBoard::Yes || uses == UsesBoard::Initialises;
}
}  // namespace

CommandResult RunInvocation(Session& session, const Invocation& invocation, bool on_command_line) {
    const UsesBoard uses = invocation.command->uses_board;
    // A command that only Looks gets an initialised context when it stands alone; in a script it
    // sees the context as the earlier lines left it.
    if (uses == UsesBoard::Yes || (uses == UsesBoard::Looks && on_command_line))
        session.EnsureInitialised();
    board::Board& board = session.board();
    board::SettingsStore& store = board.miniport().store();
    // These are read after the initialisation, so its port accesses and time stay out of the
    // command's cost.
    const uint64_t accesses_before = board.port_accesses();
    const uint64_t ns_before = board.now_ns();
    const uint64_t saves_before = store.saves();
    const uint64_t refused_before = store.refused_saves();
    session.TakeDeepestStackUse();  // the initialisation's, not the command's
    CommandResult result = invocation.run(session);
    // No value (the built-in library) and a depth of 0 both leave dll_stack_bytes unset, so
    // FinalJson omits the key.
    if (const std::optional<size_t> stack = session.TakeDeepestStackUse(); stack && *stack != 0)
        result.dll_stack_bytes = *stack;
    if (AddsCost(uses))
        result.cost = Cost{board.port_accesses() - accesses_before, board.now_ns() - ns_before};
    result.saves = store.saves() - saves_before;
    result.save_failures = store.take_save_failures();
    result.saves_refused = store.refused_saves() - refused_before;
    return result;
}

nlohmann::ordered_json& FinalJson(CommandResult& result) {
    if (result.cost)
        result.json["cost"] = {{"port_accesses", result.cost->port_accesses},
                               {"virtual_ns", result.cost->virtual_ns}};
    if (result.dll_stack_bytes) result.json["dll_stack_bytes"] = *result.dll_stack_bytes;
    if (result.saves > 0 || !result.save_failures.empty())
        result.json["saved"] = result.saves_refused == 0;  // the file holds every write
    return result.json;
}

bool ReportSaveFailures(const CommandResult& result) {
    if (result.save_failures.empty()) return false;
    std::fflush(stdout);  // after the command's own output, which shows what the library answered
    std::vector<std::string> said;
    for (const std::string& failure : result.save_failures) {
        // Failures are compared by their full text, so several writes failing for one reason print
        // one line.
        if (std::find(said.begin(), said.end(), failure) != said.end()) continue;
        fmt::print(stderr, "error: {}\n", OneSafeLine(failure));
        said.push_back(failure);
    }
    return true;
}

void PrintJsonLine(const nlohmann::ordered_json& object, std::FILE* out) {
    // With the replace handler, invalid UTF-8 in a string is printed as replacement characters;
    // the default handler would throw.
    fmt::print(out, "{}\n",
               object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

void PrintResult(CommandResult& result, bool json_lines, std::FILE* out) {
    if (result.printed) return;
    if (json_lines) {
        PrintJsonLine(FinalJson(result), out);
        return;
    }
    // A command that shows nothing for a person (a drawing sent to stdout) gets no cost line.
    if (result.text.empty()) return;
    fmt::print(out, "{}", result.text);
    // back() needs a non-empty string, which the return above ensures.
    if (result.text.back() != '\n') fmt::print(out, "\n");
    if (result.cost_in_text && result.cost)
        fmt::print(out, "cost: {} port accesses, {} ns\n", result.cost->port_accesses,
                   result.cost->virtual_ns);
}

}  // namespace tool
