// match: SetMemoryReservation when asked, then ValidateMode on the request.
#include <fmt/format.h>

#include <optional>
#include <string>
#include <vector>

#include "command.h"
#include "json_records.h"
#include "mode_arguments.h"
#include "mode_set.h"
#include "modes/matching.h"
#include "session.h"

namespace {

using json = nlohmann::ordered_json;

tool::CommandResult RunMatch(tool::Session& session, const tool::ModeArguments& arguments) {
    ModeRequest request = arguments.request;
    std::string text = tool::ApplyReservation(session, arguments);

    // ValidateMode reports no row; matching the same request again on the same context (which
    // makes no port access and leaves the context as ValidateMode left it) names it.
    ModeRequest probe = request;
    const int32_t result = session.Call(RuziruValidateMode, 0, &request);
    int32_t row = -1;
    if (result >= 0) ruziru::MatchMode(session.context(), row, probe);

    text += fmt::format("ValidateMode: {} ({})\n{}\n{}\n", result,
                        tool::ModeResultText(result, "matched"), tool::RowText(row),
                        tool::RequestText(request));
    if (result < 0) text += tool::DepthNote(request.BitsPerPixel);
    std::vector<std::string> notes;
    if (const std::string note = tool::MatchRateNote(row); !note.empty()) {
        text += "note: " + note + "\n";
        notes.push_back(note);
    }
    return {{{"result", result},
             {"row", row},
             {"request", tool::RequestJson(request)},
             {"notes", notes}},
            text,
            result < 0 ? 1 : 0};
}

tool::Invocation ParseMatch(tool::ArgParser& parser) {
    return tool::Invoke(tool::ParseModeArguments(parser), RunMatch);
}

const tool::Registrar kMatch({"match",
                              "match MODE [--pitch N] [--conservative] [--reserve LINES BYTES]",
                              "SetMemoryReservation when asked, then ValidateMode",
                              tool::UsesBoard::Yes, tool::Where::Everywhere,
                              tool::Settings::OnlyRead, ParseMatch});

}  // namespace
