// The tool's mode set commands end to end: `set` with what the board, the monitor and the TV
// encoder end up with, the script lines `reapply` and `disable`, `modeline`, and `demo`.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tool_support.h"

namespace {

using nlohmann::json;
using tool_support::RunTool;
using tool_support::ScratchDir;

json RunJson(const std::vector<std::string>& args, int expected_status = 0) {
    std::vector<std::string> full = {"--json"};
    full.insert(full.end(), args.begin(), args.end());
    auto run = RunTool(full);
    EXPECT_EQ(run.status, expected_status) << run.err;
    auto lines = run.Lines();
    EXPECT_EQ(lines.size(), 1u) << run.out;
    return lines.empty() ? json() : lines[0];
}

json Timing(uint32_t ht, uint32_t ha, uint32_t hfp, uint32_t hsw, uint32_t vt, uint32_t va,
            uint32_t vfp, uint32_t vsw, uint32_t clock, uint32_t flags) {
    return {{"HTotal", ht},        {"HActive", ha}, {"HFrontPorch", hfp}, {"HSyncWidth", hsw},
            {"VTotal", vt},        {"VActive", va}, {"VFrontPorch", vfp}, {"VSyncWidth", vsw},
            {"PixelClock", clock}, {"Flags", flags}};
}

TEST(SetCommand, RecordTimingOnTheBoardAndWhatTheMonitorSees) {
    const json set = RunJson({"set", "800x600x16@60"});
    EXPECT_EQ(set["result"], 0);
    EXPECT_EQ(set["row"], 35);
    EXPECT_EQ(set["request"]["RefreshWord"], 60);
    EXPECT_EQ(set["request"]["OutputFlags"], 1);
    // Record 25.
    EXPECT_EQ(set["timing"], Timing(1056, 800, 40, 128, 628, 600, 2, 4, 40000000, 0));

    const json& programmed = set["programmed"];
    EXPECT_EQ(programmed["crtc"], json({0x7F, 0x63, 0x63, 0x83, 0x69, 0x19, 0x72, 0xE0, 0x20, 0x59,
                                        0x0D, 0x57, 0x57, 0x73, 0x06, 0x00, 0x00}));
    EXPECT_EQ(programmed["line_offset"], 200);  // 1600 bytes in 8-byte units
    // The pixel synthesiser at M 17, N 190, P 2; the memory synthesiser as at power-on.
    EXPECT_EQ(programmed["pll"], json({0, 0x009213, 0x02BE11}));
    EXPECT_EQ(programmed["board_state"].get<int>() & 0x80, 0x80);

    // floor(14,318,180 x 190 / (17 x 4)), not the record's 40 MHz.
    EXPECT_EQ(set["monitor"], json({{"attached", true},
                                    {"active", {800, 600}},
                                    {"total", {1056, 628}},
                                    {"hsync", {840, 128}},
                                    {"vsync", {601, 4}},
                                    {"double_scan", false},
                                    {"pixel_clock", 40006679},
                                    {"line_khz", 37.89},
                                    {"frame_hz", 60.33},
                                    {"in_range", true}}));
    EXPECT_TRUE(set["encoder"]["present"]);
    EXPECT_EQ(set["encoder"]["registers"][8], 0x01);  // a monitor mode turns the TV output off
}

// A read-back row keeps the firmware's CVT timing and its clock: the library decodes the CRTC
// and leaves the synthesiser as the miniport's mode set programmed it.
TEST(SetCommand, ReadBackRowShowsTheFirmwaresTiming) {
    const json set = RunJson({"set", "1920x1200x16@60"});
    EXPECT_EQ(set["result"], 0);
    EXPECT_EQ(set["row"], 78);
    EXPECT_EQ(set["timing"], Timing(2592, 1920, 136, 200, 1245, 1200, 4, 6, 0, 0));
    const json& monitor = set["monitor"];
    EXPECT_EQ(monitor["pixel_clock"], 193295430);  // nearest the synthesiser gets to 193.25 MHz
    EXPECT_EQ(monitor["line_khz"], 74.57);
    EXPECT_EQ(monitor["frame_hz"], 59.9);
    EXPECT_EQ(monitor["in_range"], true);
    EXPECT_EQ(set["programmed"]["line_offset"], 480);
}

// With mode sets only recorded, a read-back row decodes whatever the CRTC held before: here
// the BIOS text mode's 100 cells and 449 lines.
TEST(SetCommand, ReadBackRowWithoutFirmwareFindsThePowerOnTiming) {
    const json set =
        RunJson({"--record-mode-sets", "--power-on", "text", "set", "1920x1200x16@60"});
    EXPECT_EQ(set["result"], 0);
    EXPECT_EQ(set["row"], 78);
    EXPECT_EQ(set["timing"]["HTotal"], 800);
    EXPECT_EQ(set["timing"]["HActive"], 640);
    EXPECT_EQ(set["timing"]["VTotal"], 449);
    EXPECT_EQ(set["timing"]["VActive"], 400);
}

TEST(SetCommand, OptionsReachTheRequest) {
    struct Case {
        std::vector<std::string> args;
        int result;
        json expected;  // request fields
        int line_offset;
    };
    const Case cases[] = {
        {{"set", "640x480x8@85", "--conservative"}, 1, {{"RefreshWord", 75}}, 80},
        {{"set", "640x480x8@60", "--pitch", "1001"},
         1,
         {{"PitchPixels", 1008}, {"PitchBytes", 1008}},
         126},
        {{"set", "800x600x16@60", "--reserve", "100", "0"}, 0, {{"AvailableLines", 5142}}, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.args[2]);
        const json set = RunJson(c.args);
        EXPECT_EQ(set["result"], c.result);
        for (const auto& [field, value] : c.expected.items())
            EXPECT_EQ(set["request"][field], value) << field;
        EXPECT_EQ(set["programmed"]["line_offset"], c.line_offset);
    }
}

TEST(SetCommand, TvModeWithoutMonitor) {
    const json set = RunJson({"--no-monitor", "set", "640x480x16@60"});
    EXPECT_EQ(set["result"], 0);
    EXPECT_EQ(set["request"]["OutputFlags"].get<int>() & 0x2, 0x2);
    EXPECT_FALSE(set["monitor"]["attached"]);
    EXPECT_EQ(set["monitor"]["active"], json({640, 480}));
    EXPECT_NE(set["encoder"]["registers"][8].get<int>() & 0x3, 0x1);  // the TV output is on
}

TEST(SetCommand, RefusedRequestExitsOneAndLeavesThePowerOnTiming) {
    const json set = RunJson({"set", "100x100x24"}, 1);
    EXPECT_EQ(set["result"], -2);
    EXPECT_EQ(set["row"], -1);
    EXPECT_EQ(set["monitor"]["total"], json({800, 525}));
    EXPECT_EQ(set["cost"]["port_accesses"], 0);
}

// The miniport's own register writes are part of the cost but not of the trace: the set's 17
// timing registers, two line offset registers and the pixel synthesiser.
TEST(SetCommand, CostCountsTheFirmwaresRegisterWrites) {
    ScratchDir dir;
    auto run = RunTool({"--json", "--trace", (dir / "trace").string(), "script"},
                       "init\nset 800x600x16@60\n");
    ASSERT_EQ(run.status, 0) << run.err;
    auto lines = run.Lines();
    ASSERT_EQ(lines.size(), 2u);
    std::istringstream trace(tool_support::ReadFile(dir / "trace"));
    uint64_t traced = 0;
    for (std::string line; std::getline(trace, line);)
        ++traced;
    const uint64_t counted = lines[0]["cost"]["port_accesses"].get<uint64_t>() +
                             lines[1]["cost"]["port_accesses"].get<uint64_t>();
    EXPECT_EQ(counted, traced + 20);
    EXPECT_EQ(lines[1]["cost"]["virtual_ns"],
              lines[1]["cost"]["port_accesses"].get<uint64_t>() * 1000);
}

TEST(SetCommand, ScriptReapplyAndDisable) {
    auto run = RunTool({"--json", "script"},
                       "reapply\nset 800x600x16@60\ndisable\nreapply\nset 1024x768x8@60\n");
    ASSERT_EQ(run.status, 0) << run.err;
    auto lines = run.Lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0]["result"], -2);  // no mode set yet
    EXPECT_EQ(lines[0]["request"]["Width"], 0);
    const int state = lines[1]["programmed"]["board_state"];
    EXPECT_EQ(state & 0x80, 0x80);
    EXPECT_EQ(lines[2], json({{"command", "disable"}, {"result", 0}, {"cost", lines[2]["cost"]}}));
    EXPECT_EQ(lines[3]["result"], 0);
    EXPECT_EQ(lines[3]["request"], lines[1]["request"]);
    // A later set starts from the mode left on the board.
    EXPECT_EQ(lines[4]["row"], 49);
    EXPECT_EQ(lines[4]["monitor"]["active"], json({1024, 768}));
}

// The layout of a line: every number a 9, whatever a parenthesis holds a "(how)".
std::string Layout(std::string line) {
    line = std::regex_replace(line, std::regex("\\([^)]*\\)"), "(how)");
    return std::regex_replace(line, std::regex("[0-9]+"), "9");
}

// stdout holds the two lines of `cvt 1024 768 75` (captured in the fixture) and nothing else,
// so that the second pastes into xrandr --newmode; the figures are the board's own, with no sync
// polarities (the timing carries none).
TEST(ModelineCommand, CvtUtilityLayout) {
    std::istringstream cvt(
        tool_support::ReadFile(RUZIRU_SOURCE_DIR "/tests/data/cvt-1024x768-75.txt"));
    std::string cvt_comment, cvt_modeline;
    ASSERT_TRUE(std::getline(cvt, cvt_comment) && std::getline(cvt, cvt_modeline));
    const std::string polarities = " -hsync +vsync";
    ASSERT_TRUE(cvt_modeline.ends_with(polarities));
    cvt_modeline.resize(cvt_modeline.size() - polarities.size());

    auto run = RunTool({"modeline", "1024x768x16@75"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream out(run.out);
    std::string comment, modeline, more;
    ASSERT_TRUE(std::getline(out, comment) && std::getline(out, modeline)) << run.out;
    EXPECT_FALSE(std::getline(out, more)) << run.out;
    EXPECT_EQ(Layout(comment), Layout(cvt_comment));
    EXPECT_EQ(Layout(modeline), Layout(cvt_modeline));
    EXPECT_EQ(comment, "# 1024x768 75.03 Hz (record 33) hsync: 60.02 kHz; pclk: 78.75 MHz");
    EXPECT_EQ(modeline,
              "Modeline \"1024x768_75.03\"   78.75  1024 1040 1136 1312  768 769 772 800");

    // gtf prints its lines through the same formatter.
    auto gtf = RunTool({"gtf", "1024", "768", "75"});
    ASSERT_EQ(gtf.status, 0) << gtf.err;
    const size_t at = gtf.out.find("\n# ");
    ASSERT_NE(at, std::string::npos) << gtf.out;
    std::istringstream gtf_lines(gtf.out.substr(at + 1));
    ASSERT_TRUE(std::getline(gtf_lines, comment) && std::getline(gtf_lines, modeline));
    EXPECT_EQ(Layout(comment), Layout(cvt_comment));
    EXPECT_EQ(Layout(modeline), Layout(cvt_modeline));
}

// Double scan: the vertical figures are the scan lines halved, and the flag is given.
TEST(ModelineCommand, DoubleScanHalvesTheVerticalFigures) {
    const json set = RunJson({"set", "320x200x8@75"});
    const json line = RunJson({"modeline", "320x200x8@75"});
    ASSERT_TRUE(set["monitor"]["double_scan"]);
    const int v_active = set["monitor"]["active"][1], v_total = set["monitor"]["total"][1];
    const int sync_start = set["monitor"]["vsync"][0], sync_width = set["monitor"]["vsync"][1];
    EXPECT_EQ(line["vertical"],
              json({v_active / 2, sync_start / 2, (sync_start + sync_width) / 2, v_total / 2}));
    const std::string modeline = line["modeline"];
    EXPECT_TRUE(modeline.starts_with("Modeline \"320x200_74.93\"")) << modeline;
    EXPECT_TRUE(modeline.ends_with(" DoubleScan")) << modeline;
}

TEST(ModelineCommand, RefusedModeExitsOne) {
    const json line = RunJson({"modeline", "100x100x24"}, 1);
    EXPECT_EQ(line["result"], -2);
    EXPECT_FALSE(line.contains("modeline"));
}

TEST(DemoCommand, TellsTheStartInUnderASecond) {
    const auto start = std::chrono::steady_clock::now();
    auto run = RunTool({"demo"});
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_LT(elapsed, std::chrono::seconds(1));
    for (const char* told :
         {"initialises it: ready", "monitor:    sensed", "EnumerateModes offers",
          "SetMode 1024x768x16 at 60 Hz: set as asked", "The monitor sees 1024 x 768",
          "within its range", "TV encoder's output is off"})
        EXPECT_NE(run.out.find(told), std::string::npos) << told << "\n" << run.out;

    const json demo = RunJson({"demo"});
    EXPECT_EQ(demo["set"]["row"], 49);
    EXPECT_GT(demo["modes"]["result"].get<int>(), 0);
    EXPECT_EQ(demo["shown"]["monitor"]["active"], json({1024, 768}));
}

// The demo tells what the sensing really came to on a faulty board, as a bus test would.
TEST(DemoCommand, SaysWhatTheSensingCameTo) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "TV encoder: answered at bus address 0x75 (0xEA/0xEB)"},
        {{"--blanking-stuck"}, "monitor:    assumed: sensing timed out"},
        {{"--no-monitor"}, "monitor:    none sensed"},
        {{"--no-tv"}, "TV encoder: none found: nothing acknowledged at bus address 0x75"},
        {{"--tv-fault", "sda-low"},
         "TV encoder: none found: the bus is stuck, its data line held low"},
    };
    for (const auto& [options, told] : cases) {
        std::vector<std::string> args = options;
        args.push_back("demo");
        auto run = RunTool(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(told), std::string::npos) << told << "\n" << run.out;
    }
}

// A changed request shows what was asked above what was granted.
TEST(SetCommand, ChangedRequestShowsAskedAndGranted) {
    auto run = RunTool({"set", "1000x700x8@70"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("asked   1000 x 700 x 8 pitch 0 px / 0 B, 0 lines, refresh 0x46"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("granted 800 x 600 x 8 pitch 800 px / 800 B"), std::string::npos)
        << run.out;
    EXPECT_EQ(RunJson({"set", "1000x700x8@70"})["asked"]["Width"], 1000);
}

}  // namespace
