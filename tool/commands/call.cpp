// call: RUZIRU2 with any function number and argument word, and no buffer.
#include <fmt/format.h>

#include "arg_parser.h"
#include "command.h"
#include "help_text.h"
#include "names.h"
#include "session.h"

namespace {

struct CallArguments {
    uint32_t function = 0;
    uint32_t argument = 0;
};

// The result is reported as it comes back, negative or not, and the exit code stays 0 either way.
tool::CommandResult RunCall(tool::Session& session, const CallArguments& arguments) {
    const auto [function, argument] = arguments;
    int32_t result = session.Call(function, argument, nullptr);
    return {{{"result", result}},
            fmt::format("RUZIRU2({:#x}, {:#x}, no buffer): {}\n", function, argument, result),
            0};
}

tool::Invocation ParseCall(tool::ArgParser& parser) {
    CallArguments arguments;
    // The field is a uint32_t, so a name has to become its number during parsing; RunCall cannot
    // tell which of the two was typed.
    parser
        .positional("FUNCTION", arguments.function,
                    "the function number, or its name (GetContextSize, SetMode, ...: see below)")
        .names(tool::FunctionNames());
    parser.positional("ARGUMENT", arguments.argument, "the argument word");
    parser.epilog(std::string("functions:\n") + tool::NameRows(tool::FunctionNames(), true));
    parser.done();
    return tool::Invoke(arguments, RunCall);
}

// MayWrite because the number may be that of SetMode, and which function it will be is not known
// at registration. UsesBoard::Yes has the context initialised before RunCall.
const tool::Registrar kCall({"call", "call FUNCTION ARGUMENT",
                             "RUZIRU2 with a null buffer: any function number",
                             tool::UsesBoard::Yes, tool::Where::Everywhere,
                             tool::Settings::MayWrite, ParseCall});

}  // namespace
