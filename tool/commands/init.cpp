// init: Initialise again on the same context, as a display driver restarting the adapter.
#include <fmt/format.h>

#include "arg_parser.h"
#include "command.h"
#include "session.h"

namespace {

tool::CommandResult RunInit(tool::Session& session) {
    int32_t result = session.Initialise();
    return {{{"result", result}}, fmt::format("Initialise: {}\n", result), 0};
}

tool::Invocation ParseInit(tool::ArgParser&) {
    return tool::Invoke(RunInit);
}

const tool::Registrar kInit({"init", "init", "Initialise (again) with the miniport's handle",
                             tool::UsesBoard::Initialises, tool::Where::Everywhere,
                             tool::Settings::MayWrite, ParseInit});

}  // namespace
