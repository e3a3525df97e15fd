/*
 * Turns a command's mode arguments into a mode request and an optional memory reservation, then
 * carries out the reservation. Parsing needs no session, so bad arguments can be reported before
 * one exists; ApplyReservation needs a session and belongs before the mode call that the
 * reservation is to affect.
 */
#include "mode_arguments.h"

#include <fmt/format.h>

#include <cstdint>
#include <vector>

#include "arg_parser.h"
#include "parse.h"

namespace tool {

ModeArguments ParseModeArguments(ArgParser& parser) {
    std::string mode;
    std::optional<uint32_t> pitch;
    bool conservative = false;
    std::optional<std::vector<uint32_t>> reserve;
    parser.positional("MODE", mode,
                      "the mode as the display driver asks for it: WIDTHxHEIGHTxBPP[@HZ], e.g. "
                      "800x600x16@60; @HZ is the refresh rate wished for (none: 0, no wish)");
    parser.option("--pitch N", pitch,
                  "the distance between line starts in pixels (PitchPixels); none or 0: as "
                  "narrow as the width allows");
    parser.flag("--conservative", conservative,
                "choose the refresh rate conservatively (adds 0x1000 to RefreshWord)");
    // The 2 is the number of values the option takes; the indexing of reserve below relies on it.
    parser.option("--reserve LINES BYTES", reserve, 2,
                  "SetMemoryReservation first: hold LINES lines and BYTES bytes of video memory "
                  "back");
    parser.epilog(
        "BPP is 8, 16 or 32: a mode that modes lists at 15 bits per pixel (the 16-bit format "
        "under\nthe default HiColor) is asked for with 16. With a monitor sensed, the matched "
        "modes are the\nmonitor's. A TV mode is reached with --no-monitor (only the TV groups "
        "are left), or in a script\nafter a mode set whose resolution has TV modes: `prop "
        "TvOutput Set 1` then re-sets it as a TV\nmode (it answers 2, nothing changed, before "
        "a mode is set or for a resolution without one):\n  printf 'set 640x480x16\\nprop "
        "TvOutput Set 1\\nset 640x480x16\\n' | ruziru script\nThe 50 Hz TV family: "
        "--number TvTimingGroup=0x10 at start, or `prop TvRate Set 2`.\nA row's rate names the "
        "row; where its timing gives another (the pixel clock held at the\nsynthesiser's "
        "ceiling, or a read-back row's miniport timing), the report says that the rate is\na "
        "label, and set names the rate the monitor gets.\n");
    parser.done();

    // MODE gives the base request and the options are laid over it, so without --pitch the
    // PitchPixels from ParseMode stays.
    ModeArguments arguments{ParseMode(mode), std::nullopt};
    if (pitch) arguments.request.PitchPixels = *pitch;
    // OR keeps the rate already in the word: 0x3c becomes 0x103c.
    if (conservative) arguments.request.RefreshWord |= RUZIRU_REFRESH_CONSERVATIVE;
    if (reserve) arguments.reservation = ReservationRecord{(*reserve)[0], (*reserve)[1]};
    return arguments;
}

// Returns an empty string, with no library call, when nothing was reserved. A result that reports
// failure is only put in the text and does not stop the caller.
std::string ApplyReservation(Session& session, const ModeArguments& arguments) {
    if (!arguments.reservation) return {};
    // The call takes a non-const pointer, so it gets a copy and the parsed arguments stay
    // unchanged.
    ReservationRecord reservation = *arguments.reservation;
    const int32_t result = session.Call(RuziruSetMemoryReservation, 0, &reservation);
    return fmt::format("SetMemoryReservation: {}\n", result);
}

}  // namespace tool
