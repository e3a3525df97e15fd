// match: SetMemoryReservation when asked, then ValidateMode on the request.
#include <fmt/format.h>

#include <optional>
#include <string>
#include <vector>

#include "arg_parser.h"
#include "command.h"
#include "json_records.h"
#include "modes/matching.h"
#include "modes/mode_table.h"
#include "parse.h"
#include "session.h"

namespace {

using nlohmann::json;

std::string RowText(int32_t row) {
    if (row < 0) return "no row";
    const ruziru::ModeEntry& e = ruziru::ModeTable[static_cast<uint32_t>(row)];
    return fmt::format("row {}: {}x{} at {} Hz{}", row, e.Width, e.Height, e.Refresh,
                       ruziru::IsTvRow(e) ? ", TV" : "");
}

std::string ResultText(int32_t result) {
    if (result == RuziruDone) return "matched as asked";
    if (result == RuziruChanged) return "matched with changes";
    return "no mode serves the request";
}

tool::CommandResult RunMatch(tool::Session& session, const tool::Args& args) {
    tool::ArgParser parser("match", args);
    std::string mode;
    std::optional<uint32_t> pitch;
    bool conservative = false;
    std::optional<std::vector<uint32_t>> reserve;
    parser.positional("MODE", mode);
    parser.option("--pitch", pitch);
    parser.flag("--conservative", conservative);
    parser.option("--reserve", reserve, 2);
    parser.done();

    ModeRequest request = tool::ParseMode(mode);
    if (pitch) request.PitchPixels = *pitch;
    if (conservative) request.RefreshWord |= RUZIRU_REFRESH_CONSERVATIVE;

    std::string text;
    if (reserve) {
        ReservationRecord reservation{(*reserve)[0], (*reserve)[1]};
        const int32_t reserved = session.Call(RuziruSetMemoryReservation, 0, &reservation);
        text += fmt::format("SetMemoryReservation: {}\n", reserved);
    }

    // ValidateMode reports no row; matching the same request again on the same context (which
    // makes no port access and leaves the context as ValidateMode left it) names it.
    ModeRequest probe = request;
    const int32_t result = session.Call(RuziruValidateMode, 0, &request);
    int32_t row = -1;
    if (result >= 0) ruziru::MatchMode(session.context(), row, probe);

    text += fmt::format("ValidateMode: {} ({})\n{}\n{}\n", result, ResultText(result), RowText(row),
                        tool::RequestText(request));
    return {{{"result", result}, {"row", row}, {"request", tool::RequestJson(request)}},
            text,
            result < 0 ? 1 : 0};
}

const tool::Registrar kMatch({"match",
                              "match MODE [--pitch N] [--conservative] [--reserve LINES BYTES]",
                              "SetMemoryReservation when asked, then ValidateMode",
                              tool::UsesBoard::Yes, tool::Where::Everywhere, RunMatch});

}  // namespace
