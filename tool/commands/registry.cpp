// registry: the miniport's settings store as it stands. Only looks.
#include <fmt/format.h>

#include "arg_parser.h"
#include "board/json_reports.h"
#include "board/miniport.h"
#include "command.h"
#include "session.h"
#include "store_values.h"

namespace {

// Lists each name and value of the settings store as one text line and, on the same run, builds
// the JSON report, whichever form is wanted. An empty store gives empty text.
tool::CommandResult RunRegistry(tool::Session& session) {
    const board::SettingsStore& store = session.board().miniport().store();
    std::string text;
    for (const auto& [name, bytes] : store.values())
        text += fmt::format("{} = {}\n", tool::NameUtf8(name), tool::StoreValueText(bytes));
    // SettingsJson hands over finished JSON text, so it is parsed back into a value; ordered_json
    // keeps the keys in the order of that text.
    return {nlohmann::ordered_json::parse(board::SettingsJson(store)), text, 0};
}

tool::Invocation ParseRegistry(tool::ArgParser&) {
    return tool::Invoke(RunRegistry);
}

const tool::Registrar kRegistry({"registry", "registry", "the settings store as it stands",
                                 tool::UsesBoard::Looks, tool::Where::Everywhere,
                                 tool::Settings::OnlyRead, ParseRegistry});

}  // namespace
