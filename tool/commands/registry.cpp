// registry: the miniport's settings store as it stands. Only looks.
#include <fmt/format.h>

#include "arg_parser.h"
#include "board/miniport.h"
#include "command.h"
#include "session.h"
#include "store_values.h"

namespace {

// One pass over the store fills both the JSON and the text, so the two follow the order of
// values(); the status is 0 even for an empty store.
tool::CommandResult RunRegistry(tool::Session& session) {
    // Starts as an object, not the default null, so an empty store still gives an object.
    nlohmann::ordered_json values = nlohmann::ordered_json::object();
    std::string text;
    for (const auto& [name, bytes] : session.board().miniport().store().values()) {
        std::string key = tool::NameUtf8(name);
        // Assignment by key: a repeated key would keep its last value here but get two lines in
        // the text.
        values[key] = tool::StoreValueJson(bytes);
        text += fmt::format("{} = {}\n", key, tool::StoreValueText(bytes));
    }
    return {{{"values", values}}, text, 0};
}

tool::Invocation ParseRegistry(tool::ArgParser&) {
    return tool::Invoke(RunRegistry);
}

const tool::Registrar kRegistry({"registry", "registry", "the settings store as it stands",
                                 tool::UsesBoard::Looks, tool::Where::Everywhere,
                                 tool::Settings::OnlyRead, ParseRegistry});

}  // namespace
