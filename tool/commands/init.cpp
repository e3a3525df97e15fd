// init: Initialise again on the same context, as a display driver restarting the adapter.
#include <fmt/format.h>

#include "arg_parser.h"
#include "command.h"
#include "session.h"

namespace {

tool::CommandResult RunInit(tool::Session& session, const tool::Args& args) {
    tool::ArgParser parser("init", args);
    parser.done();
    int32_t result = session.Initialise();
    return {{{"result", result}}, fmt::format("Initialise: {}\n", result), 0};
}

const tool::Registrar kInit({"init", "init", "Initialise (again) with the miniport's handle",
                             tool::UsesBoard::Initialises, tool::Where::Everywhere, RunInit});

}  // namespace
