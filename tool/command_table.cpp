// The command table: every command registers itself here, and main and the script runner look
// commands up by name.
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "arg_parser.h"
#include "command.h"

namespace tool {

namespace {
// Filled by the Registrars of the command files during static initialisation; a function-local
// static so that it exists before the first of them runs, whatever the link order.
std::vector<Command>& Table() {
    static std::vector<Command> table;
    return table;
}
}  // namespace

Registrar::Registrar(const Command& command) {
    auto& table = Table();
    auto at = std::lower_bound(
        table.begin(), table.end(), command,
        [](const Command& a, const Command& b) { return std::strcmp(a.name, b.name) < 0; });
    if (at != table.end() && std::strcmp(at->name, command.name) == 0)
        throw std::logic_error(std::string("command registered twice: ") + command.name);
    table.insert(at, command);
}

const std::vector<Command>& Commands() {
    return Table();
}

const Command* FindCommand(const std::string& name) {
    for (const Command& command : Table())
        if (name == command.name) return &command;
    return nullptr;
}

Invocation Invoke(CommandResult (*run)(Session&)) {
    Invocation invocation;
    invocation.run = run;
    return invocation;
}

Invocation ParseInvocation(const Command& command, const Args& args) {
    ArgParser parser(command.name, args);
    Invocation invocation = command.parse(parser);
    parser.done();  // for a parse step that declares nothing
    invocation.command = &command;
    if (command.settings == Settings::OnlyRead) invocation.only_reads_settings = true;
    invocation.board_args = parser.board_args();
    return invocation;
}

}  // namespace tool
