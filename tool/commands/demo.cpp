// demo: the display driver's start on the board, told for a person.
#include <fmt/format.h>

#include <vector>

#include "arg_parser.h"
#include "command.h"
#include "session.h"

namespace {

// What the demo found, step by step: a line for a person and the same in the JSON object.
struct Story {
    nlohmann::json json = nlohmann::json::object();
    std::string text;

    void tell(const std::string& line) { text += line + "\n"; }
};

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
    story.tell(fmt::format("The display driver asks for the context size: {} bytes.", size));
    story.tell(fmt::format("Initialise with the miniport's handle: {}{}.", result,
                           result == RuziruInitialised ? " (initialised)" : " (refused)"));
    story.tell(fmt::format("  monitor:    {}", monitor ? "sensed on the DAC" : "none sensed"));
    story.tell(
        fmt::format("  TV encoder: {}", tv ? "answered on the two-wire bus" : "nothing answered"));
    story.tell(
        fmt::format("  mode masks: timing groups {:#04x}, attributes {:#04x}, TV groups "
                    "{:#04x}",
                    context.TimingGroupMask, context.AttributeMask, context.TvTimingGroupMask));
}

void ReportAdapter(tool::Session& session, Story& story) {
    AdapterInfoRecord record{};
    record.Words[0] = sizeof record;
    int32_t result = session.Call(RuziruGetAdapterInfo, 0, &record);
    story.json["adapter_info"] = {{"result", result},
                                  {"words", std::vector<uint32_t>(record.Words, record.Words + 9)}};
    story.tell(fmt::format("GetAdapterInfo: {}; hardware ready {}, video memory {} bytes ({} KiB)",
                           result, record.Words[1], record.Words[2], record.Words[2] / 1024));
}

tool::CommandResult RunDemo(tool::Session& session, const tool::Args& args) {
    tool::ArgParser parser("demo", args);
    parser.done();
    Story story;
    StartAdapter(session, story);
    ReportAdapter(session, story);
    return {story.json, story.text, 0};
}

const tool::Registrar kDemo({"demo", "demo",
                             "the display driver's start on the board, told for a person",
                             tool::UsesBoard::Initialises, tool::Where::Everywhere, RunDemo});

}  // namespace
