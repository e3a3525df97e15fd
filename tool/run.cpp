#include "run.h"

#include <fmt/format.h>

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

void PrintResult(const CommandResult& result, bool json, std::FILE* out) {
    if (result.json.is_null() && result.text.empty()) return;  // printed as it went (script)
    if (json) {
        fmt::print(
            out, "{}\n",
            result.json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
        return;
    }
    fmt::print(out, "{}", result.text);
    if (!result.text.empty() && result.text.back() != '\n') fmt::print(out, "\n");
    if (result.json.contains("cost")) {
        const auto& cost = result.json["cost"];
        fmt::print(out, "cost: {} port accesses, {} ns\n", cost["port_accesses"].get<uint64_t>(),
                   cost["virtual_ns"].get<uint64_t>());
    }
}

}  // namespace tool
