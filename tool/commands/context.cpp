// context: the TimingContext as it stands, every field by name. Only looks.
#include "arg_parser.h"
#include "command.h"
#include "json_records.h"
#include "session.h"

namespace {

tool::CommandResult RunContext(tool::Session& session, const tool::Args& args) {
    tool::ArgParser parser("context", args);
    parser.done();
    const TimingContext& context = *session.context();
    return {tool::ContextJson(context), tool::ContextText(context), 0};
}

const tool::Registrar kContext({"context", "context",
                                "the TimingContext as it stands, every field by name",
                                tool::UsesBoard::Looks, tool::Where::Everywhere, RunContext});

}  // namespace
