// The tool's reports say what the board and the library did, not more: an encoder that never
// acknowledged, why TvControl refused, what the GTF generator's limits did to a timing, a
// timing no X server takes, the modes matching passes over on a small board and what it serves
// instead, a row's rate that is only a label, the row a modeline's request matched, a TvControl
// answer that is the library's setting, a settings value the board replaces, and the depth a
// refused request had.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ruziru/ruziru.h"
#include "tool_support.h"

namespace {

using nlohmann::json;
using tool_support::RunTool;

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(ToolReports, EncoderThatNeverAcknowledgedHasNoKnownOutputState) {
    auto run = RunTool({"--tv-fault", "nak", "set", "640x480x8@60"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "The TV encoder never acknowledged a register write")) << run.out;
    EXPECT_TRUE(Has(run.out, "its output state is unknown")) << run.out;
    EXPECT_FALSE(Has(run.out, "output is on")) << run.out;
    auto json_run = RunTool({"--json", "--tv-fault", "nak", "set", "640x480x8@60"});
    EXPECT_GT(json::parse(json_run.out)["encoder"]["refused_writes"].get<int>(), 0);

    // A working encoder is still reported by its register 8.
    auto good = RunTool({"set", "640x480x8@60"});
    EXPECT_TRUE(Has(good.out, "The TV encoder's output is off")) << good.out;
}

TEST(ToolReports, TvControlRefusalSaysWhy) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--no-tv", "tv", "1", "1", "1"}, "no TV encoder answered"},
        {{"tv", "12", "0"}, "no code above 11"},
        {{"tv", "10", "0"}, "code 10 is reserved"},
        {{"tv", "3", "1"}, "code 3 only answers a get"},
    };
    for (const auto& [args, reason] : cases) {
        SCOPED_TRACE(reason);
        auto run = RunTool(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(Has(run.out, "refused: ") && Has(run.out, reason)) << run.out;
        std::vector<std::string> with_json = {"--json"};
        with_json.insert(with_json.end(), args.begin(), args.end());
        const json out = json::parse(RunTool(with_json).out);
        EXPECT_TRUE(Has(out["refused"].get<std::string>(), reason));
    }
    EXPECT_FALSE(json::parse(RunTool({"--json", "tv", "0", "0"}).out).contains("refused"));
}

// Each note names the step of the generator that moved the timing away from what was asked,
// and the Modeline is named after the rate it then has.
TEST(ToolReports, GtfSaysWhatTheLimitAndTheClockCeilingDid) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> notes;  // parts of the notes, in order
        std::string name;
    };
    const Case cases[] = {
        {{"640", "480", "60", "--limit", "1"},
         {"the limit of 1 kHz was raised to 30 kHz", "raised to 30 kHz"},
         "640x480_59.99"},
        {{"1600", "1200", "60", "--limit", "60"},
         {"was held at the limit of 60 kHz", "gives 48.66 Hz, not the 60 Hz"},
         "1600x1200_48.66"},
        {{"2048", "2048", "255"},
         {"was held at 255 kHz, the generator's ceiling", "redone for 205.82 MHz",
          "gives 35.70 Hz, not the 255 Hz"},
         "2048x2048_35.70"},
        {{"1600", "1200", "85"},
         {"234.76 MHz, lies outside the synthesiser's 4 to 206 MHz", "gives 75.27 Hz"},
         "1600x1200_75.27"},
        {{"1024", "768", "75"}, {}, "1024x768_75.01"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--json", "gtf"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.name);
        auto run = RunTool(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const json out = json::parse(run.out);
        std::string notes;
        for (const json& note : out["notes"])
            notes += note.get<std::string>() + "\n";
        EXPECT_EQ(out["notes"].empty(), c.notes.empty()) << notes;
        size_t at = 0;
        for (const std::string& part : c.notes) {
            at = notes.find(part, at);
            EXPECT_NE(at, std::string::npos) << part << "\n" << notes;
        }
        EXPECT_TRUE(Has(out["modeline"].get<std::string>(), "Modeline \"" + c.name + "\""))
            << out["modeline"];
    }
}

// The generator's figures for a tiny mode put the sync past the total: no Modeline, a reason.
TEST(ToolReports, GtfTimingNoXServerTakesGetsNoModeline) {
    auto run = RunTool({"gtf", "8", "8", "60"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(Has(run.out, "Modeline \"")) << run.out;
    EXPECT_TRUE(Has(run.out, "no Modeline: the horizontal sync ends at 16, past the total of 8"))
        << run.out;
    const json out = json::parse(RunTool({"--json", "gtf", "8", "8", "60"}).out);
    EXPECT_TRUE(out["modeline"].is_null());
    EXPECT_TRUE(Has(out["modeline_fault"].get<std::string>(), "past the total"));
}

TEST(ToolReports, RefusedDepthIsExplained) {
    auto fifteen = RunTool({"set", "800x600x15@60"});
    EXPECT_EQ(fifteen.status, 1);
    EXPECT_TRUE(Has(fifteen.out, "depth 15: a ModeRequest takes 8, 16 or 32")) << fifteen.out;
    EXPECT_TRUE(Has(fifteen.out, "are set with 16")) << fifteen.out;
    auto other = RunTool({"match", "800x600x24"});
    EXPECT_TRUE(Has(other.out, "depth 24: a ModeRequest takes 8, 16 or 32")) << other.out;
    auto served = RunTool({"set", "800x600x16@60"});
    EXPECT_FALSE(Has(served.out, "depth")) << served.out;
}

// Both conventions of the vertical front porch are named: the record's, which counts the line
// the sync starts on, and the lines the monitor and the diagram count.
TEST(ToolReports, TimingTextNamesBothFrontPorchConventions) {
    auto run = RunTool({"set", "800x600x16@60"});
    EXPECT_TRUE(Has(run.out, "VFrontPorch 2 (front porch 1 line) sync 4")) << run.out;
}

TEST(ToolReports, PictureSetOnAMonitorOutputSaysWhatItDidNot) {
    auto run = RunTool({"prop", "TvBrightness", "Set", "29"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "only the context's Tv changed, no encoder write and nothing stored"))
        << run.out;
    EXPECT_TRUE(Has(run.out, "cost: 0 port accesses")) << run.out;
    // On a TV output the set reaches the encoder and needs no note.
    auto tv = RunTool({"--no-monitor", "script"}, "set 640x480x16\nprop TvBrightness Set 29\n");
    EXPECT_FALSE(Has(tv.out, "note:")) << tv.out;
    auto stored = RunTool({"prop", "TvBrightness", "StoreDefault", "29"});
    EXPECT_FALSE(Has(stored.out, "note:")) << stored.out;
}

// EnumerateModes does not test the memory; the listing marks the modes matching passes over
// and names the resolution a match of each serves instead, as the match itself does.
TEST(ToolReports, ModesSaysWhatAMatchServesInstead) {
    const json small = json::parse(RunTool({"--json", "--memory", "2M", "modes"}).out);
    int refused = 0;
    int big_matched = -2;
    for (const json& mode : small["modes"]) {
        const auto& w = mode["words"];
        // Matching's own test: the lines of the pitch in the memory cover the height.
        const bool fits = 2 * 1024 * 1024 / w[4].get<uint32_t>() >= w[3].get<uint32_t>();
        EXPECT_EQ(mode["fits_memory"], fits) << w;
        refused += fits ? 0 : 1;
        if (w[2] == 1152 && w[3] == 864 && w[6] == 32 && w[7] == 60) {
            EXPECT_FALSE(fits);
            big_matched = mode["matched_row"];
        }
    }
    EXPECT_GT(refused, 0);
    const json match =
        json::parse(RunTool({"--json", "--memory", "2M", "match", "1152x864x32@60"}).out);
    EXPECT_EQ(match["result"], 1);  // not a refusal: another resolution, with changes
    EXPECT_EQ(match["row"], 35);    // 800x600 at 60 Hz
    EXPECT_EQ(big_matched, 35);
    auto text = RunTool({"--memory", "2M", "modes"});
    EXPECT_TRUE(Has(text.out,
                    "1152 x 864   60 Hz  line  4608 bytes (1152 pixels), 455 lines  "
                    "* too large: a match serves 800x600 instead (row 35)"))
        << text.out;
    EXPECT_TRUE(Has(text.out, "a match passes them over without a refusal")) << text.out;
    EXPECT_FALSE(Has(RunTool({"modes"}).out, "too large"));
}

// A row's rate names it; where the timing gives another (the pixel clock held at the
// synthesiser's ceiling), set, match and modeline say that the rate is a label and what the
// monitor gets, and SetMode still answers 0.
TEST(ToolReports, ARowsRateThatIsALabelIsSaid) {
    struct Case {
        const char* mode;
        const char* row_line;  // set's line for the row
        bool label;
        const char* match_note;  // part of match's note, or "" for none
    };
    const Case cases[] = {
        {"1920x1080x16@85", "row 77: 1920x1080 at 85 Hz, a label: the monitor gets 68.99 Hz", true,
         "row 77's timing is the miniport's, read back"},
        {"1600x1200x8@85", "row 72: 1600x1200 at 85 Hz, a label: the monitor gets 75.27 Hz", true,
         "the library's GTF timing for it gives 75.27 Hz"},
        {"1800x1440x16@60", "row 73: 1800x1440 at 60 Hz, a label: the monitor gets 56.50 Hz", true,
         "row 73's timing is the miniport's"},
        {"800x600x16@60", "row 35: 800x600 at 60 Hz, the monitor gets 60.33 Hz", false, ""},
        {"1600x1200x8@75", "row 71: 1600x1200 at 75 Hz, the monitor gets 74.95 Hz", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto set = RunTool({"set", c.mode});
        ASSERT_EQ(set.status, 0) << set.err;
        EXPECT_TRUE(Has(set.out, "SetMode: 0 (set as asked)\n" + std::string(c.row_line) + "\n"))
            << set.out;
        EXPECT_EQ(Has(set.out, "it is not the row's rate"), c.label) << set.out;
        EXPECT_EQ(Has(set.out, "SetMode answers 0 all the same"), c.label) << set.out;
        const json set_json = json::parse(RunTool({"--json", "set", c.mode}).out);
        EXPECT_EQ(set_json["notes"].size(), c.label ? 1u : 0u);

        const json match = json::parse(RunTool({"--json", "match", c.mode}).out);
        if (*c.match_note == 0) {
            EXPECT_TRUE(match["notes"].empty()) << match;
        } else {
            ASSERT_EQ(match["notes"].size(), 1u) << match;
            EXPECT_TRUE(Has(match["notes"][0], c.match_note)) << match;
        }
        const json modeline = json::parse(RunTool({"--json", "modeline", c.mode}).out);
        EXPECT_EQ(Has(modeline["comment"], "label, not its rate"), c.label) << modeline;
    }
}

// A modeline of a request matched with changes names the row it got in its comment line
// (stdout keeps its two lines); the JSON has the request as asked and as granted.
TEST(ToolReports, ModelineSaysWhatTheRequestMatched) {
    auto run = RunTool({"modeline", "8x8x8"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "; 8x8x8 matched with changes to row 9, 320x240x8 at 75 Hz)"))
        << run.out;
    const json out = json::parse(RunTool({"--json", "modeline", "8x8x8"}).out);
    EXPECT_EQ(out["result"], 1);
    EXPECT_EQ(out["asked"]["Width"], 8);
    EXPECT_EQ(out["request"]["Width"], 320);
    EXPECT_FALSE(Has(RunTool({"modeline", "1024x768x16@75"}).out, "matched"));
}

// A TvControl get answers the override's settings as the library keeps them; when the encoder
// refused the writes, what it holds is not that, and the report says so.
TEST(ToolReports, TvGetSaysItAnswersTheLibrarysSetting) {
    const std::string lines = "tv override set 1\ntv output set 1\ntv output get\n";
    auto nak = RunTool({"--tv-fault", "nak", "script"}, lines);
    ASSERT_EQ(nak.status, 0) << nak.err;
    EXPECT_TRUE(Has(nak.out,
                    "result word: 0x0001\nthe answer is the library's setting "
                    "TvOverride.Enabled, not read from the encoder\n"))
        << nak.out;
    EXPECT_TRUE(Has(nak.out, "register writes: what it holds may differ (register 8 = 0x00)"))
        << nak.out;
    auto good = RunTool({"script"}, lines);
    EXPECT_TRUE(Has(good.out, "not read from the encoder")) << good.out;
    EXPECT_FALSE(Has(good.out, "what it holds may differ")) << good.out;
    const json sense = json::parse(RunTool({"--json", "tv", "sense", "get"}).out);
    EXPECT_TRUE(Has(sense["answer_is"], "connection sensing")) << sense;

    // The same for a TV picture property's get.
    const std::string picture =
        "set 640x480x16@60\nprop TvBrightness Set 29\n"
        "prop TvBrightness Get\n";
    auto prop_nak = RunTool({"--no-monitor", "--tv-fault", "nak", "script"}, picture);
    EXPECT_TRUE(Has(prop_nak.out,
                    "output: 0000001d -------- -------- -------- -------- -------- "
                    "-------- --------\nnote: the answer is the library's setting"))
        << prop_nak.out;
    EXPECT_TRUE(Has(prop_nak.out, "(its register 4 holds 0x00)")) << prop_nak.out;
    EXPECT_FALSE(Has(RunTool({"--no-monitor", "script"}, picture).out, "not read from the"));
}

TEST(ToolReports, SettingsFileMemorySizeReplacedIsSaid) {
    tool_support::ScratchDir dir;
    const std::string reg = (dir / "board.reg").string();
    auto store = [&](const char* size) {
        ASSERT_EQ(RunTool({"--registry", reg, "--number",
                           std::string("HardwareInformation.MemorySize=") + size, "info"})
                      .status,
                  0);
    };
    store("0x400000");
    EXPECT_EQ(RunTool({"--registry", reg, "--memory", "4M", "info"}).err, "") << "they agree";
    store("0x1000000");
    auto replaced = RunTool({"--registry", reg, "--memory", "4M", "info"});
    ASSERT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_TRUE(Has(replaced.err,
                    "its HardwareInformation.MemorySize of 16777216 bytes is "
                    "replaced by the board's 4194304"))
        << replaced.err;
    EXPECT_TRUE(Has(replaced.out, "4194304")) << replaced.out;
}

TEST(ToolReports, EmptyRequestAndContextSize) {
    auto run = RunTool({"context"});
    EXPECT_TRUE(Has(run.out, "CurrentRequest     0 x 0 x 0 pitch")) << run.out;
    auto demo = RunTool({"demo"});
    const std::string size =
        sizeof(TimingContext) == 228 ? "context (228 bytes)" : "bytes, 228 on i386, the target)";
    EXPECT_TRUE(Has(demo.out, size)) << demo.out;
}

}  // namespace

namespace {

// --help and --version are the tool's own options, listed apart from the board's; the usage
// lines stand apart from the description.
TEST(ToolReports, HelpKeepsTheToolsOptionsApart) {
    const std::string help = RunTool({"--help"}).out;
    EXPECT_TRUE(help.starts_with("Usage: ruziru [BOARD OPTIONS] [COMMAND [ARGS]]\n")) << help;
    EXPECT_TRUE(Has(help, "  or:  ruziru --version\n\nPlays")) << help;
    EXPECT_TRUE(Has(help, "\nOptions:\n  --help")) << help;
    EXPECT_FALSE(Has(help, "Board options, general")) << help;
    const std::string set = RunTool({"set", "--help"}).out;
    EXPECT_TRUE(Has(set, "[--reserve LINES BYTES]\n\nSetMode, then")) << set;
    EXPECT_TRUE(Has(set, "--no-monitor") && Has(set, "prop TvOutput Set 1")) << set;
    const std::string gtf = RunTool({"gtf", "--help"}).out;
    EXPECT_TRUE(Has(gtf, "not the gtf utility's") && Has(gtf, "no vertical front porch")) << gtf;
    EXPECT_FALSE(Has(gtf, "Board options")) << gtf;
}

// The page help2man makes beside the tool has the sections a man page has, and points at
// ruziru --help for the board options once, in its own words, not after every command.
TEST(ToolReports, ManPageHasItsSections) {
    const std::filesystem::path page =
        std::filesystem::path(RUZIRU_TOOL_PATH).parent_path() / "ruziru.1";
    if (!std::filesystem::exists(page)) GTEST_SKIP() << "no man page (help2man absent)";
    const std::string text = tool_support::ReadFile(page);
    for (const char* section :
         {".SH SYNOPSIS", ".SH DESCRIPTION", ".SH COMMANDS", ".SH \"EXIT STATUS\"", ".SH FILES",
          ".SH EXAMPLES", ".SH ENVIRONMENT", ".SH \"SEE ALSO\""})
        EXPECT_TRUE(Has(text, section)) << section;
    for (const char* named : {".lock", "\\-\\-registry", "cvt (1)", "sigrok\\-cli (1)",
                              "RUZIRU_PORT_TRAP_ONLY", "/usr/share/doc/ruziru/api.md"})
        EXPECT_TRUE(Has(text, named)) << named;
    // Every example of the README is one of the page's, as groff spells it.
    std::istringstream readme(tool_support::ReadFile(RUZIRU_SOURCE_DIR "/README.md"));
    int examples = 0;
    for (std::string line; std::getline(readme, line);) {
        if (!line.starts_with("ruziru")) continue;
        std::string command = line.substr(0, line.find('#'));
        command.erase(command.find_last_not_of(' ') + 1);
        std::string groff;
        for (char c : command)
            groff += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_TRUE(Has(text, groff)) << command;
        ++examples;
    }
    EXPECT_GT(examples, 0);
    EXPECT_FALSE(Has(text, "see ruziru \\-\\-help")) << "said after every command";
    EXPECT_FALSE(Has(text, "see ruziru --help"));
    // The synopsis is the page's own; the help's usage lines do not open the description.
    EXPECT_FALSE(Has(text, ".SH DESCRIPTION\nUsage:"));
}

}  // namespace
