// call: RUZIRU2 with any function number and argument word, and no buffer.
#include <fmt/format.h>

#include "arg_parser.h"
#include "command.h"
#include "help_text.h"
#include "names.h"
#include "session.h"

namespace {

tool::CommandResult RunCall(tool::Session& session, const tool::Args& args) {
    tool::ArgParser parser("call", args);
    uint32_t function = 0;
    uint32_t argument = 0;
    parser
        .positional("FUNCTION", function,
                    "the function number, or its name (GetContextSize, SetMode, ...: see below)")
        .names(tool::FunctionNames());
    parser.positional("ARGUMENT", argument, "the argument word");
    parser.epilog(std::string("functions:\n") + tool::NameRows(tool::FunctionNames(), true));
    parser.done();
    int32_t result = session.Call(function, argument, nullptr);
    return {{{"result", result}},
            fmt::format("RUZIRU2({:#x}, {:#x}, no buffer): {}\n", function, argument, result),
            0};
}

const tool::Registrar kCall({"call", "call FUNCTION ARGUMENT",
                             "RUZIRU2 with a null buffer: any function number",
                             tool::UsesBoard::Yes, tool::Where::Everywhere, RunCall});

}  // namespace
