// context: the TimingContext as it stands, every field by name. Only looks.
#include "arg_parser.h"
#include "command.h"
#include "json_records.h"
#include "session.h"

namespace {

// Relies on the context existing: Looks has it initialised first for a single command. The
// reference reads it in place and changes nothing.
tool::CommandResult RunContext(tool::Session& session) {
    const TimingContext& context = *session.context();
    return {tool::ContextJson(context), tool::ContextText(context), 0};
}

// Declares nothing; the done() in ParseInvocation still refuses leftover arguments.
tool::Invocation ParseContext(tool::ArgParser&) {
    return tool::Invoke(RunContext);
}

const tool::Registrar kContext({"context", "context",
                                "the TimingContext as it stands, every field by name",
                                tool::UsesBoard::Looks, tool::Where::Everywhere,
                                tool::Settings::OnlyRead, ParseContext});

}  // namespace
