// demo: the display driver's start on the board, told for a person: the library initialised,
// what it sensed, the modes it offers, a mode set, and what the monitor then shows.
#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "arg_parser.h"
#include "board/monitor_report.h"
#include "board/tv_encoder.h"
#include "board/two_wire_bus.h"
#include "board_report.h"
#include "command.h"
#include "encoder_report.h"
#include "json_records.h"
#include "mode_enumeration.h"
#include "mode_set.h"
#include "session.h"

namespace {

using json = nlohmann::ordered_json;

// The mode the demo's display driver asks for, as a desktop would at start.
constexpr ModeRequest kDesktopMode = {1024, 768, 16, 0, 0, 0, 60, 0};

// What the demo found, step by step: a line for a person and the same in the JSON object.
struct Story {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    std::string text;

    void tell(const std::string& line) { text += line + "\n"; }
};

// What the monitor sensing came to. A display that never leaves blanking gives the sensing
// nothing to wait for: it stops after its wait runs out and assumes a monitor.
std::string MonitorFinding(board::Board& board, bool monitor) {
    if (monitor && board.options().blanking_stuck)
        return "assumed: sensing timed out (the display never left blanking)";
    return monitor ? "sensed on the DAC" : "none sensed";
}

// What the library found at the encoder's address, and, when nothing answered, why, as a bus
// test would tell it: a data line held low, or a free bus on which nothing acknowledges.
std::string EncoderFinding(board::Board& board, bool tv) {
    const std::string at =
        fmt::format("bus address {:#04x} (0x{:02X}/0x{:02X})", board::TvEncoder::kBusAddress,
                    board::TvEncoder::kWriteAddress, board::TvEncoder::kReadAddress);
    if (tv) return fmt::format("answered at {}", at);
    if (!board.bus().sda()) return "none found: the bus is stuck, its data line held low";
    return fmt::format("none found: nothing acknowledged at {}", at);
}

// The context's size where pointers are 32 bits wide; a wider build reports its own.
constexpr int32_t kTargetContextBytes = 228;

void StartAdapter(tool::Session& session, Story& story) {
    int32_t size = session.Call(RuziruGetContextSize, 0, nullptr);
    int32_t result = session.Initialise();
    const TimingContext& context = *session.context();
    bool monitor = (context.DisplayFlags & RUZIRU_DISPLAY_MONITOR) != 0;
    bool tv = (context.DisplayFlags & RUZIRU_DISPLAY_TV_ENCODER) != 0;
    story.json["context_size"] = size;
    story.json["initialise"] = result;
    story.json["monitor"] = monitor;
    story.json["tv_encoder"] = tv;
    story.tell(
        fmt::format("The display driver allocates the library's context ({} bytes{}) and "
                    "initialises it: {}.",
                    size, size == kTargetContextBytes ? "" : ", 228 on i386, the target",
                    result == RuziruInitialised ? "ready" : "refused"));
    story.tell(fmt::format("  monitor:    {}", MonitorFinding(session.board(), monitor)));
    story.tell(fmt::format("  TV encoder: {}", EncoderFinding(session.board(), tv)));
}

void ReportAdapter(tool::Session& session, Story& story) {
    AdapterInfoRecord record{};
    record.Words[0] = sizeof record;
    int32_t result = session.Call(RuziruGetAdapterInfo, 0, &record);
    story.json["adapter_info"] = {{"result", result},
                                  {"words", std::vector<uint32_t>(record.Words, record.Words + 9)}};
    story.tell(fmt::format("  video memory: {} KiB", record.Words[2] / 1024));
}

// EnumerateModes as a display driver calls it: the count first, then the descriptors.
void OfferModes(tool::Session& session, Story& story) {
    const auto [result, modes] = tool::EnumerateModes(session);
    std::map<uint32_t, unsigned> per_depth;
    for (const ModeDescriptor& d : modes)
        ++per_depth[d.Words[6]];
    json depths = json::object();
    std::string depth_text;
    for (const auto& [bits, count] : per_depth) {
        depths[std::to_string(bits)] = count;
        depth_text += fmt::format("{}{} at {} bits", depth_text.empty() ? "" : ", ", count, bits);
    }
    story.json["modes"] = {{"result", result}, {"per_depth", depths}};
    if (modes.empty()) {
        story.tell(fmt::format("EnumerateModes offers no mode ({}).", result));
        return;
    }
    // Descriptors come depth by depth, each depth from the smallest resolution up.
    auto by_size = [](const ModeDescriptor& a, const ModeDescriptor& b) {
        return std::pair(a.Words[2], a.Words[3]) < std::pair(b.Words[2], b.Words[3]);
    };
    const auto [smallest, largest] = std::minmax_element(modes.begin(), modes.end(), by_size);
    story.tell(fmt::format("EnumerateModes offers {} modes from {}x{} to {}x{} ({}).", modes.size(),
                           smallest->Words[2], smallest->Words[3], largest->Words[2],
                           largest->Words[3], depth_text));
}

void SetDesktopMode(tool::Session& session, Story& story) {
    const tool::ModeSetOutcome set = tool::SetModeOnBoard(session, kDesktopMode);
    const ModeRequest& r = set.request;
    story.json["set"] = {{"asked", tool::RequestJson(kDesktopMode)},
                         {"result", set.result},
                         {"row", set.row},
                         {"request", tool::RequestJson(r)}};
    if (set.result < 0) {
        story.tell(fmt::format("SetMode {}x{}x{} at {} Hz: {}.", kDesktopMode.Width,
                               kDesktopMode.Height, kDesktopMode.BitsPerPixel,
                               kDesktopMode.RefreshWord, tool::SetResultText(set.result)));
        return;
    }
    story.tell(fmt::format("SetMode {}x{}x{} at {} Hz: {}, {}x{} at {} Hz, {} bytes a line.",
                           kDesktopMode.Width, kDesktopMode.Height, kDesktopMode.BitsPerPixel,
                           kDesktopMode.RefreshWord, tool::SetResultText(set.result), r.Width,
                           r.Height, r.RefreshWord & 0xFF, r.PitchBytes));
}

void ShowOutput(tool::Session& session, Story& story) {
    board::Board& board = session.board();
    const board::MonitorReport monitor = board::monitor_report(board);
    story.json["shown"] = {{"monitor", tool::MonitorJson(monitor)},
                           {"encoder", tool::EncoderJson(board.encoder())}};
    story.text += tool::MonitorText(monitor);
    story.text += tool::EncoderOutputText(board);
}

tool::CommandResult RunDemo(tool::Session& session) {
    Story story;
    StartAdapter(session, story);
    ReportAdapter(session, story);
    OfferModes(session, story);
    SetDesktopMode(session, story);
    ShowOutput(session, story);
    return {story.json, story.text, 0};
}

tool::Invocation ParseDemo(tool::ArgParser&) {
    return tool::Invoke(RunDemo);
}

const tool::Registrar kDemo({"demo", "demo",
                             "the display driver's start on the board, told for a person",
                             tool::UsesBoard::Initialises, tool::Where::Everywhere,
                             tool::Settings::MayWrite, ParseDemo});

}  // namespace
