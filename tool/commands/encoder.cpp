// encoder: the board's TV encoder as it stands. Only looks.
#include "arg_parser.h"
#include "board/board.h"
#include "command.h"
#include "encoder_report.h"
#include "session.h"

namespace {

// Renders the session board's TV encoder as JSON and as text, both from one const reference, and
// returns exit status 0 whatever the registers hold.
tool::CommandResult RunEncoder(tool::Session& session) {
    const board::TvEncoder& encoder = session.board().encoder();
    return {tool::EncoderJson(encoder), tool::EncoderText(encoder), 0};
}

// The parser stays unused because the command takes no arguments.
tool::Invocation ParseEncoder(tool::ArgParser&) {
    return tool::Invoke(RunEncoder);
}

const tool::Registrar kEncoder({"encoder", "encoder",
                                "the TV encoder's registers, picture position and transfer counts",
                                tool::UsesBoard::Looks, tool::Where::Everywhere,
                                tool::Settings::OnlyRead, ParseEncoder});

}  // namespace
