// gtf: GenerateGtfTiming for a size and refresh, shown as the timing and as an X11 Modeline.
// Needs no board.
#include <fmt/format.h>

#include <optional>
#include <string>

#include "arg_parser.h"
#include "command.h"
#include "json_records.h"
#include "timing/gtf.h"
#include "x11_modeline.h"

namespace {

using json = nlohmann::ordered_json;

// Beyond these the formula divides by zero or overflows its 32-bit products.
constexpr uint32_t kMaxSize = 2048;
constexpr uint32_t kMaxRefresh = 255;
constexpr uint32_t kMaxLimit = 255;

// The vertical sync starts on line VActive + VFrontPorch - 1; a double-scanned timing is shown
// in the lines of the picture.
std::string Modeline(const TimingRecord& t, uint32_t refresh) {
    const uint32_t scale = (t.Flags & RUZIRU_TIMING_DOUBLE_SCAN) != 0 ? 2 : 1;
    const uint32_t hSyncStart = t.HActive + t.HFrontPorch;
    const uint32_t vSyncStart = t.VActive + t.VFrontPorch - 1;
    const double lineHz = static_cast<double>(t.PixelClock) / t.HTotal;
    const tool::X11Modeline m = {{t.HActive, hSyncStart, hSyncStart + t.HSyncWidth, t.HTotal},
                                 {t.VActive / scale, vSyncStart / scale,
                                  (vSyncStart + t.VSyncWidth) / scale, t.VTotal / scale},
                                 t.PixelClock,
                                 scale == 2,
                                 lineHz / t.VTotal,
                                 lineHz / 1000};
    return fmt::format("{}\n{}\n", tool::ModelineComment(m, "GTF"), tool::ModelineLine(m, refresh));
}

tool::CommandResult RunGtf(tool::Session&, const tool::Args& args) {
    tool::ArgParser parser("gtf", args);
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t refresh = 0;
    std::optional<uint32_t> limit;
    bool doubleScan = false;
    parser.positional("WIDTH", width, "the picture's width in pixels, a multiple of 8")
        .range(1, kMaxSize);
    parser.positional("HEIGHT", height, "the picture's height in lines").range(1, kMaxSize);
    parser.positional("HZ", refresh, "the frame rate in Hz").range(1, kMaxRefresh);
    parser
        .option("--limit KHZ", limit,
                "the highest line rate in kHz the timing may have; none or 0: no limit")
        .range(0, kMaxLimit);
    parser.flag("--double-scan", doubleScan, "every line scanned twice");
    parser.done();

    TimingContext context{};
    TimingRecord timing{};
    const uint32_t result = ruziru::GenerateGtfTiming(&context, timing, width, height,
                                                      limit.value_or(0), refresh, doubleScan);
    std::string text =
        fmt::format("GenerateGtfTiming {}x{} at {} Hz{}, limit {} kHz: {}\n", width, height,
                    refresh, doubleScan ? " double scan" : "", limit.value_or(0), result);
    if (result != 0) {
        text += "no timing: the width is not a multiple of 8\n";
        return {{{"result", result}, {"timing", nullptr}, {"modeline", nullptr}}, text, 0};
    }
    const std::string modeline = Modeline(timing, refresh);
    text += tool::TimingText(timing) + "\n" + modeline;
    return {{{"result", result}, {"timing", tool::TimingJson(timing)}, {"modeline", modeline}},
            text,
            0};
}

const tool::Registrar kGtf({"gtf", "gtf WIDTH HEIGHT HZ [--limit KHZ] [--double-scan]",
                            "GenerateGtfTiming, with the timing as an X11 Modeline",
                            tool::UsesBoard::No, tool::Where::Everywhere, RunGtf});

}  // namespace
