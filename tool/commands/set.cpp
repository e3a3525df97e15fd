// set: SetMode, then what the hardware, the monitor and the TV encoder ended up with.
#include <fmt/format.h>

#include <optional>
#include <string>
#include <vector>

#include "board/monitor_report.h"
#include "board_report.h"
#include "command.h"
#include "encoder_report.h"
#include "json_records.h"
#include "mode_arguments.h"
#include "mode_set.h"
#include "parse.h"
#include "session.h"

namespace {

// Makes any reservation asked for, sets the mode and reports the state left behind, as text or as
// JSON. RunSet reads the context's timing and the board's monitor report only after the set, then
// passes them to SetText or puts them into the JSON itself. A refused set is reported in full as
// well, with exit status 1.
std::string SetText(board::Board& board, const tool::ModeArguments& arguments,
                    const tool::ModeSetOutcome& set, const TimingRecord& timing,
                    const board::MonitorReport& monitor) {
    std::string text =
        fmt::format("SetMode: {} ({})\n{}\n", set.result, tool::SetResultText(set.result),
                    tool::SetRowText(set.row, monitor));
    if (const std::string note = tool::RateLabelNote(set.row, set.result, monitor); !note.empty())
        text += "note: " + note + "\n";
    if (set.result < 0) text += tool::DepthNote(arguments.request.BitsPerPixel);
    // A changed request: what was asked for above what was granted, field for field.
    if (set.result == RuziruChanged)
        text += fmt::format("asked   {}\ngranted {}\n", tool::RequestText(arguments.request),
                            tool::RequestText(set.request));
    else
        text += fmt::format("request {}\n", tool::RequestText(set.request));
    // Printed after a refusal too; it is then whatever CurrentTiming holds, which need not belong
    // to the mode asked for.
    text += fmt::format("timing  {}\n", tool::TimingText(timing));
    return text + tool::ProgrammedText(board) + tool::MonitorText(monitor) +
           tool::EncoderOutputText(board);
}

// Only the report that is printed is built: the JSON with --json, else the text.
tool::CommandResult RunSet(tool::Session& session, const tool::ModeArguments& arguments) {
    // Has to come before the set, because matching fits a mode into the memory the reservation
    // leaves. The returned text goes into the text report only.
    const std::string reserved = tool::ApplyReservation(session, arguments);
    const tool::ModeSetOutcome set = tool::SetModeOnBoard(session, arguments.request);
    // A reference into the context, not a copy: a further library call made before the report is
    // built could change the timing shown.
    const TimingRecord& timing = session.context()->CurrentTiming;
    board::Board& board = session.board();
    const board::MonitorReport monitor = board::monitor_report(board);
    // Only a negative result counts as failure, so a mode granted with changes still exits with 0.
    const int status = set.result < 0 ? 1 : 0;
    if (!session.json())
        return {nullptr, reserved + SetText(board, arguments, set, timing, monitor), status};
    std::vector<std::string> notes;
    if (const std::string note = tool::RateLabelNote(set.row, set.result, monitor); !note.empty())
        notes.push_back(note);
    // "asked" keeps the request as parsed and "request" is the one the set handed back; they can
    // differ when the mode was matched with changes.
    return {{{"result", set.result},
             {"row", set.row},
             {"asked", tool::RequestJson(arguments.request)},
             {"request", tool::RequestJson(set.request)},
             {"timing", tool::TimingJson(timing)},
             {"programmed", tool::ProgrammedJson(board)},
             {"monitor", tool::MonitorJson(monitor)},
             {"encoder", tool::EncoderJson(board.encoder())},
             {"notes", notes}},
            {},
            status};
}

tool::Invocation ParseSet(tool::ArgParser& parser) {
    // The match command parses with the same function, so a change to its options reaches both
    // commands.
    return tool::Invoke(tool::ParseModeArguments(parser), RunSet);
}

const tool::Registrar kSet({"set", "set MODE [--pitch N] [--conservative] [--reserve LINES BYTES]",
                            "SetMode, then the hardware, the monitor and the TV encoder",
                            tool::UsesBoard::Yes, tool::Where::Everywhere, tool::Settings::MayWrite,
                            ParseSet});

}  // namespace
