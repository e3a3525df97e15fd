// diagram: sets the mode and draws the horizontal and vertical timing the board now scans as
// an SVG picture.
#include <fmt/format.h>

#include <optional>
#include <string>

#include "arg_parser.h"
#include "board/monitor_report.h"
#include "command.h"
#include "echo.h"
#include "files/output_file.h"
#include "files/safe_file.h"
#include "mode_set.h"
#include "parse.h"
#include "session.h"
#include "timing_svg.h"

namespace {

using json = nlohmann::ordered_json;

// The parts of each axis from the monitor's view of the registers: the front porch runs from
// the end of the picture to the start of the sync, the back porch from its end to the total.
// Vertical parts count the scan lines.
tool::TimingAxis Horizontal(const board::MonitorReport& report) {
    const board::DisplayTiming& t = report.timing;
    tool::TimingAxis axis;
    axis.heading =
        fmt::format("Horizontal: {} pixels per line, {:.2f} kHz", t.h_total, report.line_khz());
    axis.unit = "pixel";
    axis.active = t.h_active;
    // Widened to 64 bits before subtracting, so that a sync starting inside the picture gives a
    // negative porch and not a wrapped one. With active 800, sync start 840, sync width 128 and
    // total 1056, the parts are 800, 40, 128 and 88, which add up to the total again.
    axis.front_porch = int64_t{t.h_sync_start} - t.h_active;
    axis.sync = t.h_sync_width;
    axis.back_porch = int64_t{t.h_total} - t.h_sync_start - t.h_sync_width;
    return axis;
}

tool::TimingAxis Vertical(const board::MonitorReport& report) {
    const board::DisplayTiming& t = report.timing;
    tool::TimingAxis axis;
    axis.heading =
        fmt::format("Vertical: {} lines per frame{}, {:.2f} Hz", t.v_total,
                    t.double_scan ? " (every picture line scanned twice)" : "", report.frame_hz());
    axis.unit = "line";
    axis.active = t.v_active;
    // The same sums as in Horizontal: active 600, sync start 601, width 4 and total 628 give 1, 4
    // and 23. Under double scan these stay scan lines, so a picture of 200 lines has active 400.
    axis.front_porch = int64_t{t.v_sync_start} - t.v_active;
    axis.sync = t.v_sync_width;
    axis.back_porch = int64_t{t.v_total} - t.v_sync_start - t.v_sync_width;
    return axis;
}

// Both axes share these keys and no unit is included: horizontal parts are pixels, vertical parts
// scan lines.
json AxisJson(const tool::TimingAxis& axis) {
    return {{"active", axis.active},
            {"front_porch", axis.front_porch},
            {"sync", axis.sync},
            {"back_porch", axis.back_porch}};
}

// Takes the unit from the axis for each part but leaves out its heading; the caller's name labels
// the row instead.
std::string AxisText(const char* name, const tool::TimingAxis& axis) {
    return fmt::format("{}: {}, {}, {}, {}\n", name,
                       tool::PartLabel("active", axis.active, axis.unit),
                       tool::PartLabel("front porch", axis.front_porch, axis.unit),
                       tool::PartLabel("sync", axis.sync, axis.unit),
                       tool::PartLabel("back porch", axis.back_porch, axis.unit));
}

// A file is replaced whole, so that a reader never sees half a picture; stdout ("-", or a name
// of the file it goes to) gets it in order with the rest of the output.
void WriteDrawing(const std::string& path, const std::string& content) {
    if (files::NamesStdout(path)) {
        fmt::print("{}", content);
        return;
    }
    try {
        files::ReplaceFile(path, content);
    } catch (const files::FileError& e) {
        throw tool::UsageError(fmt::format("diagram: {}", e.what()));
    }
}

struct DiagramArguments {
    ModeRequest mode;
    std::string svg_path;
};

tool::CommandResult RunDiagram(tool::Session& session, const DiagramArguments& arguments) {
    const std::string* svg_path = &arguments.svg_path;
    const tool::ModeSetOutcome set = tool::SetModeOnBoard(session, arguments.mode);
    if (set.result < 0)
        return {{{"result", set.result}, {"row", set.row}},
                fmt::format("SetMode: {} ({}); nothing drawn\n", set.result,
                            tool::SetResultText(set.result)),
                1};

    const board::MonitorReport report = board::monitor_report(session.board());
    const board::DisplayTiming& t = report.timing;
    const tool::TimingAxis horizontal = Horizontal(report);
    const tool::TimingAxis vertical = Vertical(report);
    const std::string size = t.double_scan
                                 ? fmt::format("{} x {} scanned twice", t.h_active, t.v_active / 2)
                                 : fmt::format("{} x {}", t.h_active, t.v_active);
    const std::string title = fmt::format("{} at {:.2f} Hz, pixel clock {:.2f} MHz", size,
                                          report.frame_hz(), t.pixel_clock / 1e6);
    WriteDrawing(*svg_path, tool::TimingDiagramSvg(title, horizontal, vertical));
    // With the drawing on stdout, nothing else goes there: it stays a picture.
    const bool drawing_on_stdout = files::NamesStdout(*svg_path);

    return {{{"result", set.result},
             {"row", set.row},
             {"svg", *svg_path},
             {"double_scan", t.double_scan},
             {"horizontal", AxisJson(horizontal)},
             {"vertical", AxisJson(vertical)}},
            drawing_on_stdout ? std::string()
                              : fmt::format("{}\n", title) + AxisText("horizontal", horizontal) +
                                    AxisText("vertical", vertical) +
                                    fmt::format("drawn to {}\n", tool::OneSafeLine(*svg_path)),
            0};
}

tool::Invocation ParseDiagram(tool::ArgParser& parser) {
    std::string mode;
    std::optional<std::string> svg_path;
    parser.positional("MODE", mode, "the mode to set: WIDTHxHEIGHTxBPP[@HZ], e.g. 800x600x16@60");
    parser.option("--svg FILE", svg_path,
                  "where the SVG picture goes (required; - for standard output)");
    parser.done();
    // The optional tells a missing option from a given one. fail must not return, since *svg_path
    // is read just below.
    if (!svg_path) parser.fail("--svg FILE is required");
    // ParseMode runs in the parse step, so a malformed mode in a script is found before any of its
    // commands runs.
    tool::Invocation invocation =
        tool::Invoke(DiagramArguments{tool::ParseMode(mode), *svg_path}, RunDiagram);
    // Declares the path as an output, so a clash with another file can be found before the mode is
    // set.
    invocation.files.push_back({"--svg", *svg_path, true, 0});
    return invocation;
}

// MayWrite because setting the mode may save settings; UsesBoard::Yes has the context ready before
// RunDiagram sets it.
const tool::Registrar kDiagram({"diagram", "diagram MODE --svg FILE",
                                "sets the mode and draws its timing as an SVG picture",
                                tool::UsesBoard::Yes, tool::Where::Everywhere,
                                tool::Settings::MayWrite, ParseDiagram});

}  // namespace
