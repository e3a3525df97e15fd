// gtf: GenerateGtfTiming for a size and refresh, shown as the timing and as an X11 Modeline,
// with what the line-rate limit and the clock synthesiser's range did to it. Needs no board.
#include <fmt/format.h>

#include <optional>
#include <string>
#include <vector>

#include "arg_parser.h"
#include "command.h"
#include "json_records.h"
#include "timing/gtf.h"
#include "timing/pll.h"
#include "x11_modeline.h"

namespace {

using json = nlohmann::ordered_json;

// Beyond these the formula divides by zero or overflows its 32-bit products.
constexpr uint32_t kMaxSize = 2048;
constexpr uint32_t kMaxRefresh = 255;
constexpr uint32_t kMaxLimit = 255;

// The generator's own bounds on the line rate, and how far the clock it settles on may miss
// the one the timing wants before the timing is redone for the clock.
constexpr uint32_t kCeilingKhz = 255;
// Serves as the lowest limit accepted and as the lowest line rate, so GtfNotes applies it once to
// the limit and once to the period.
constexpr uint32_t kFloorKhz = 30;
// The longest whole period that still counts as 30 kHz: 1000000 / 33333 gives 30, while 1000000 /
// 33334 truncates to 29.
constexpr uint32_t kFloorPeriodNs = 33333;
constexpr uint32_t kClockMissHz = 1000000;

// The vertical sync starts on line VActive + VFrontPorch - 1; a double-scanned timing is shown
// in the lines of the picture.
tool::X11Modeline GtfModeline(const TimingRecord& t) {
    const uint32_t scale = (t.Flags & RUZIRU_TIMING_DOUBLE_SCAN) != 0 ? 2 : 1;
    const uint32_t hSyncStart = t.HActive + t.HFrontPorch;
    // With a VFrontPorch of 1 the sync starts at VActive, which is the first line after the
    // picture when lines count from 0.
    const uint32_t vSyncStart = t.VActive + t.VFrontPorch - 1;
    // The cast keeps the fraction that an integer division would drop. The frame rate below
    // divides by the unhalved VTotal, since the line rate counts scanned lines even when the
    // vertical figures are shown in picture lines.
    const double lineHz = static_cast<double>(t.PixelClock) / t.HTotal;
    return {{t.HActive, hSyncStart, hSyncStart + t.HSyncWidth, t.HTotal},
            {t.VActive / scale, vSyncStart / scale, (vSyncStart + t.VSyncWidth) / scale,
             t.VTotal / scale},
            t.PixelClock,
            scale == 2,
            lineHz / t.VTotal,
            lineHz / 1000};
}

std::string Mhz(uint32_t hz) {
    return fmt::format("{:.2f} MHz", hz / 1e6);
}

// A period in ns turns into kHz as 1e6 / period, so 20833 ns shows as 48.00 kHz.
std::string KhzOf(uint32_t periodNs) {
    return fmt::format("{:.2f} kHz", 1e6 / periodNs);
}

// The generator's decisions retraced with its own steps, for a timing it produced: where the
// line rate was held at the limit or raised to the floor, and where the clock the timing wanted
// lay outside what the synthesiser makes, so that the timing was redone for the clock it has.
std::vector<std::string> GtfNotes(uint32_t width, uint32_t height, uint32_t refresh,
                                  uint32_t limitAsked, bool doubleScan, const TimingRecord& made) {
    std::vector<std::string> notes;
    // A limit of 0 means none was asked for, and the generator's ceiling takes its place.
    uint32_t limit = limitAsked == 0 ? kCeilingKhz : limitAsked;
    if (limit < kFloorKhz) {
        notes.push_back(
            fmt::format("the limit of {} kHz was raised to {} kHz, the lowest the "
                        "generator takes",
                        limit, kFloorKhz));
        limit = kFloorKhz;
    }
    // Worded after the raise above, so it names the limit really applied: a request for 20 kHz
    // reads here as the limit of 30 kHz.
    const std::string heldBy = limitAsked == 0
                                   ? fmt::format("{} kHz, the generator's ceiling", kCeilingKhz)
                                   : fmt::format("the limit of {} kHz", limit);
    // A double-scanned picture needs twice its height in scanned lines, and the line rate follows
    // from those.
    const uint32_t lines = doubleScan ? height * 2 : height;
    uint32_t period = ruziru::EstimateLinePeriod(refresh, lines);
    bool held = false;
    // Whole kHz are compared. Against a limit of 48, a period of 20500 ns (48.78 kHz) truncates to
    // 48 and passes, while 20408 ns gives 49 and is held.
    if (1000000 / period > limit) {
        notes.push_back(fmt::format("the line rate the formula asks for, {}, was held at {}",
                                    KhzOf(period), heldBy));
        // Adding half the divisor rounds to the nearest ns: for 48 kHz, 1000024 / 48 gives 20833.
        period = (limit / 2 + 1000000) / limit;
        held = true;
    }
    // Cannot follow a hold above: the limit is at least 30 by now, and the period for 30 kHz is
    // 33333 ns, which still counts as 30.
    if (1000000 / period < kFloorKhz) {
        notes.push_back(
            fmt::format("the line rate the formula asks for, {}, was raised to {} "
                        "kHz, the lowest the generator makes",
                        KhzOf(period), kFloorKhz));
        period = kFloorPeriodNs;
    }
    // A scratch record for retracing the steps; the timing really produced comes in as made and is
    // read only for the final frame rate.
    TimingRecord t{};
    ruziru::GtfVertical(t, period, lines, refresh);
    // GtfVertical has set a whole number of lines, so the period is worked out again from the
    // lines per second. A total of 806 at 60 Hz needs 48360 lines a second, which rounds to 20678
    // ns.
    const uint32_t frame = t.VTotal * refresh;
    period = (frame / 2 + 1000000000) / frame;
    // The recomputed rate can cross the limit although the estimate did not, so the test is
    // repeated. The period is held either way, but the note is skipped when the first hold already
    // gave one.
    if (1000000 / period > limit) {
        if (!held)
            notes.push_back(fmt::format("the line rate the frame needs, {}, was held at {}",
                                        KhzOf(period), heldBy));
        period = (limit / 2 + 1000000) / limit;
    }
    ruziru::GtfHorizontal(t, ruziru::BlankingDuty(period), width);
    // Pixels per line over ns per line, rounded to whole kHz and then scaled to Hz: 1344 pixels in
    // 20678 ns give 64997000 Hz. The 32-bit product holds up to a total of 4294 pixels.
    const uint32_t wanted = (t.HTotal * 1000000 + period / 2) / period * 1000;
    TimingContext context{};
    const uint32_t achieved = ruziru::AchievableClock(&context, wanted);
    // Subtracts the smaller from the larger, because an unsigned difference the other way round
    // would wrap to a huge miss.
    const uint32_t miss = achieved > wanted ? achieved - wanted : wanted - achieved;
    if (miss > kClockMissHz)
        notes.push_back(
            fmt::format("the pixel clock this wants, {}, lies outside the "
                        "synthesiser's 4 to 206 MHz: the timing was redone for {}",
                        Mhz(wanted), Mhz(achieved)));
    const double has = GtfModeline(made).frame_hz;
    // Both rates are compared as printed, to two decimals, so a smaller drift stays silent.
    // Without an earlier note there is no cause to refer to, and nothing is added.
    if (!notes.empty() && fmt::format("{:.2f}", has) != fmt::format("{:.2f}", double(refresh)))
        notes.push_back(
            fmt::format("so the timing gives {:.2f} Hz, not the {} Hz asked for", has, refresh));
    return notes;
}

// RunGtf and ParseGtf unpack this by position, so the order of the fields must match their
// bindings. Swapping two of the uint32_t fields would still compile.
struct GtfArguments {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t refresh = 0;
    std::optional<uint32_t> limit;
    bool doubleScan = false;
};

tool::CommandResult RunGtf(tool::Session&, const GtfArguments& arguments) {
    const auto& [width, height, refresh, limit, doubleScan] = arguments;
    TimingContext context{};
    TimingRecord timing{};
    const uint32_t result = ruziru::GenerateGtfTiming(&context, timing, width, height,
                                                      limit.value_or(0), refresh, doubleScan);
    std::string text =
        fmt::format("GenerateGtfTiming {}x{} at {} Hz{}, limit {} kHz: {}\n", width, height,
                    refresh, doubleScan ? " double scan" : "", limit.value_or(0), result);
    // The ranges in ParseGtf do not test for a multiple of 8, so such a width gets this far. The
    // return comes before GtfNotes, which needs a finished timing.
    if (result != 0) {
        text += "no timing: the width is not a multiple of 8\n";
        return {{{"result", result}, {"timing", nullptr}, {"modeline", nullptr}}, text, 1};
    }
    const std::vector<std::string> notes =
        GtfNotes(width, height, refresh, limit.value_or(0), doubleScan, timing);
    text += tool::TimingText(timing) + "\n";
    for (const std::string& note : notes)
        text += "note: " + note + "\n";
    const tool::X11Modeline m = GtfModeline(timing);
    json out = {{"result", result}, {"timing", tool::TimingJson(timing)}, {"notes", notes}};
    // A timing without a usable Modeline is still a success: the JSON carries a null modeline plus
    // the reason, and the exit status stays 0.
    if (const std::optional<std::string> fault = tool::ModelineFault(m)) {
        text += fmt::format("no Modeline: {}; an X server refuses such a line\n", *fault);
        out["modeline"] = nullptr;
        out["modeline_fault"] = *fault;
    } else {
        const std::string modeline =
            tool::ModelineComment(m, tool::kLibraryGtf) + "\n" + tool::ModelineLine(m) + "\n";
        text += modeline;
        out["modeline"] = modeline;
    }
    return {out, text, 0};
}

tool::Invocation ParseGtf(tool::ArgParser& parser) {
    GtfArguments arguments;
    // Bound by reference, so the values the parser stores land in arguments itself.
    auto& [width, height, refresh, limit, doubleScan] = arguments;
    parser.positional("WIDTH", width, "the picture's width in pixels, a multiple of 8")
        .range(1, kMaxSize);
    parser.positional("HEIGHT", height, "the picture's height in lines").range(1, kMaxSize);
    parser.positional("HZ", refresh, "the frame rate in Hz").range(1, kMaxRefresh);
    parser
        .option("--limit KHZ", limit,
                "the highest line rate in kHz the timing may have; none or 0: the generator's "
                "ceiling of 255 kHz; below 30 it is raised to 30")
        .range(0, kMaxLimit);
    parser.flag("--double-scan", doubleScan, "every line scanned twice");
    parser.epilog(
        "This is the library's GTF, not the gtf utility's: the horizontal sync sits in the "
        "middle of the\nblanking and the vertical sync starts on the line after the picture "
        "(no vertical front porch),\nso gtf(1) prints other figures for the same mode. The "
        "clock is one the synthesiser makes\n(4 to 206 MHz): when the timing wants one outside "
        "that, it is redone for the clock it gets and\nthe frame rate changes; the output says "
        "so, and what the line-rate limit did. The Modeline is\nnamed after the frame rate the "
        "timing has and carries no sync polarity (the library's timings\nhave none); a timing "
        "an X server would refuse gets no Modeline, but the reason.\n\nexit status: 0 with a "
        "timing, 1 when the library refused (a width not a multiple of 8).\n");
    // The arguments are handed on only after done(), as in the other commands that take some.
    parser.done();
    return tool::Invoke(arguments, RunGtf);
}

const tool::Registrar kGtf({"gtf", "gtf WIDTH HEIGHT HZ [--limit KHZ] [--double-scan]",
                            "GenerateGtfTiming (the library's GTF), with the timing as an X11 "
                            "Modeline",
                            tool::UsesBoard::No, tool::Where::Everywhere, tool::Settings::OnlyRead,
                            ParseGtf});

}  // namespace
