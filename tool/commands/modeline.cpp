// modeline: sets the mode and prints the timing the board now scans as an X11 Modeline, in the
// layout of the cvt utility.
#include <fmt/format.h>

#include <string>

#include "arg_parser.h"
#include "board/monitor_report.h"
#include "command.h"
#include "mode_set.h"
#include "parse.h"
#include "session.h"

namespace {

using json = nlohmann::ordered_json;

struct Modeline {
    std::string comment;
    std::string line;
    json figures;
};

// The figures of the board's registers (sync positions count from the first active pixel or
// line, as a Modeline's do); a double-scanned timing lists its vertical figures in picture
// lines, halved, with the flag DoubleScan.
Modeline MakeModeline(const board::MonitorReport& report, uint32_t refresh) {
    const board::DisplayTiming& t = report.timing;
    const uint32_t scan = t.double_scan ? 2 : 1;
    const uint32_t h[] = {t.h_active, t.h_sync_start, t.h_sync_start + t.h_sync_width, t.h_total};
    const uint32_t v[] = {t.v_active / scan, t.v_sync_start / scan,
                          (t.v_sync_start + t.v_sync_width) / scan, t.v_total / scan};
    const double mhz = t.pixel_clock / 1e6;
    Modeline m;
    m.comment = fmt::format("# {}x{} {:.2f} Hz hsync: {:.2f} kHz; pclk: {:.2f} MHz", h[0], v[0],
                            report.frame_hz(), report.line_khz(), mhz);
    m.line = fmt::format("Modeline \"{}x{}_{:.2f}\"  {:6.2f}  {} {} {} {}  {} {} {} {}{}", h[0],
                         v[0], static_cast<double>(refresh), mhz, h[0], h[1], h[2], h[3], v[0],
                         v[1], v[2], v[3], t.double_scan ? " DoubleScan" : "");
    m.figures = {{"horizontal", h},
                 {"vertical", v},
                 {"double_scan", t.double_scan},
                 {"pixel_clock", t.pixel_clock}};
    return m;
}

tool::CommandResult RunModeline(tool::Session& session, const tool::Args& args) {
    tool::ArgParser parser("modeline", args);
    std::string mode;
    parser.positional("MODE", mode, "the mode to set: WIDTHxHEIGHTxBPP[@HZ], e.g. 1024x768x16@75");
    parser.done();

    const tool::ModeSetOutcome set = tool::SetModeOnBoard(session, tool::ParseMode(mode));
    if (set.result < 0)
        return {{{"result", set.result}, {"row", set.row}},
                fmt::format("SetMode: {} ({})\n", set.result, tool::SetResultText(set.result)),
                1};

    const Modeline m =
        MakeModeline(board::monitor_report(session.board()), set.request.RefreshWord & 0xFF);
    json out = {
        {"result", set.result}, {"row", set.row}, {"comment", m.comment}, {"modeline", m.line}};
    out.update(m.figures);
    return {out, m.comment + "\n" + m.line + "\n", 0};
}

const tool::Registrar kModeline({"modeline", "modeline MODE",
                                 "sets the mode and prints its timing as an X11 Modeline",
                                 tool::UsesBoard::Yes, tool::Where::Everywhere, RunModeline});

}  // namespace
