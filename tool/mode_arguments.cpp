#include "mode_arguments.h"

#include <fmt/format.h>

#include <cstdint>
#include <vector>

#include "arg_parser.h"
#include "parse.h"

namespace tool {

ModeArguments ParseModeArguments(const char* command, const Args& args) {
    ArgParser parser(command, args);
    std::string mode;
    std::optional<uint32_t> pitch;
    bool conservative = false;
    std::optional<std::vector<uint32_t>> reserve;
    parser.positional("MODE", mode);
    parser.option("--pitch", pitch);
    parser.flag("--conservative", conservative);
    parser.option("--reserve", reserve, 2);
    parser.done();

    ModeArguments arguments{ParseMode(mode), std::nullopt};
    if (pitch) arguments.request.PitchPixels = *pitch;
    if (conservative) arguments.request.RefreshWord |= RUZIRU_REFRESH_CONSERVATIVE;
    if (reserve) arguments.reservation = ReservationRecord{(*reserve)[0], (*reserve)[1]};
    return arguments;
}

std::string ApplyReservation(Session& session, const ModeArguments& arguments) {
    if (!arguments.reservation) return {};
    ReservationRecord reservation = *arguments.reservation;
    const int32_t result = session.Call(RuziruSetMemoryReservation, 0, &reservation);
    return fmt::format("SetMemoryReservation: {}\n", result);
}

}  // namespace tool
