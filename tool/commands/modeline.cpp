// modeline: sets the mode and prints the timing the board now scans as an X11 Modeline, in the
// layout of the cvt utility.
#include <fmt/format.h>

#include <optional>
#include <string>

#include "arg_parser.h"
#include "board/monitor_report.h"
#include "command.h"
#include "json_records.h"
#include "mode_set.h"
#include "modes/mode_table.h"
#include "parse.h"
#include "session.h"
#include "x11_modeline.h"

namespace {

using json = nlohmann::ordered_json;

// The figures of the board's registers (sync positions count from the first active pixel or
// line, as a Modeline's do); a double-scanned timing lists its vertical figures in picture
// lines, halved, with the flag DoubleScan.
tool::X11Modeline BoardModeline(const board::MonitorReport& report) {
    const board::DisplayTiming& t = report.timing;
    const uint32_t scan = t.double_scan ? 2 : 1;
    return {{t.h_active, t.h_sync_start, t.h_sync_start + t.h_sync_width, t.h_total},
            {t.v_active / scan, t.v_sync_start / scan, (t.v_sync_start + t.v_sync_width) / scan,
             t.v_total / scan},
            t.pixel_clock,
            t.double_scan,
            report.frame_hz(),
            report.line_khz()};
}

// What the request came to, for the comment: a request matched with changes names the row it
// got, and a row whose rate is only a label says so (the Modeline is named after the rate the
// timing has). Empty for a request set as asked at its row's rate.
std::string MatchedText(const ModeRequest& asked, const tool::ModeSetOutcome& set,
                        const board::MonitorReport& report) {
    std::string text;
    const ruziru::ModeEntry& e = ruziru::ModeTable[static_cast<uint32_t>(set.row)];
    if (set.result == RuziruChanged) {
        text = fmt::format("; {}x{}x{}", asked.Width, asked.Height, asked.BitsPerPixel);
        if ((asked.RefreshWord & 0xFF) != 0) text += fmt::format("@{}", asked.RefreshWord & 0xFF);
        text += fmt::format(" matched with changes to row {}, {}x{}x{} at {} Hz", set.row, e.Width,
                            e.Height, set.request.BitsPerPixel, e.Refresh);
    }
    if (tool::RateIsLabel(set.row, report))
        text += fmt::format("; {} Hz is row {}'s label, not its rate", e.Refresh, set.row);
    return text;
}

tool::CommandResult RunModeline(tool::Session& session, const ModeRequest& mode) {
    const tool::ModeSetOutcome set = tool::SetModeOnBoard(session, mode);
    if (set.result < 0)
        return {{{"result", set.result}, {"row", set.row}},
                fmt::format("SetMode: {} ({})\n{}", set.result, tool::SetResultText(set.result),
                            tool::DepthNote(set.request.BitsPerPixel)),
                1};

    const board::MonitorReport report = board::monitor_report(session.board());
    const tool::X11Modeline m = BoardModeline(report);
    if (const std::optional<std::string> fault = tool::ModelineFault(m))
        return {{{"result", set.result}, {"row", set.row}, {"modeline_fault", *fault}},
                fmt::format("no Modeline: {}; an X server refuses such a line\n", *fault),
                0};
    const std::string source = tool::TimingSourceText(set.row);
    const std::string comment = tool::ModelineComment(
        m, (source == "GTF" ? tool::kLibraryGtf : source) + MatchedText(mode, set, report));
    const std::string line = tool::ModelineLine(m);
    json out = {{"result", set.result},
                {"row", set.row},
                {"asked", tool::RequestJson(mode)},
                {"request", tool::RequestJson(set.request)},
                {"comment", comment},
                {"modeline", line},
                {"horizontal", m.horizontal},
                {"vertical", m.vertical},
                {"double_scan", m.double_scan},
                {"pixel_clock", m.pixel_clock}};
    // Only the two lines go to stdout, so that they paste into xrandr; the cost is in --json.
    tool::CommandResult result{out, fmt::format("{}\n{}\n", comment, line), 0};
    result.cost_in_text = false;
    return result;
}

tool::Invocation ParseModeline(tool::ArgParser& parser) {
    std::string mode;
    parser.positional("MODE", mode, "the mode to set: WIDTHxHEIGHTxBPP[@HZ], e.g. 1024x768x16@75");
    parser.epilog(
        "The figures are those the board's registers hold after the mode set; the Modeline is "
        "named\nafter the frame rate they give and carries no sync polarity (the library's "
        "timings have none).\nA mode of the library's GTF has its sync centred in the blanking "
        "and no vertical front porch,\nunlike what gtf(1) prints. Without --json stdout holds "
        "the two lines only; xrandr --newmode\ntakes the second without its first word. A "
        "request matched with changes, and a row's rate that is\nonly a label, are said in "
        "the comment.\n\n"
        "exit status: 1 when SetMode refused the mode.\n");
    parser.done();
    return tool::Invoke(tool::ParseMode(mode), RunModeline);
}

const tool::Registrar kModeline({"modeline", "modeline MODE",
                                 "sets the mode and prints its timing as an X11 Modeline",
                                 tool::UsesBoard::Yes, tool::Where::Everywhere,
                                 tool::Settings::MayWrite, ParseModeline});

}  // namespace
