// End-to-end tests of how the tool takes a command: parsed whole before anything runs or any
// file is opened, board options after the command as well as before it, and a script's lines
// each run once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "file_cases.h"
#include "first_difference.h"
#include "tool_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tool_support::Entries;
using tool_support::ReadFile;
using tool_support::RunTool;
using tool_support::ScratchDir;
using tool_support::WriteFile;

using tool_support::ExpectUsageError;

// The tool run in dir, so that any file it makes by a relative name lands there.
testing_support::SubprocessOptions InDirectory(const fs::path& dir) {
    testing_support::SubprocessOptions options;
    options.directory = dir;
    return options;
}

TEST(ToolInvocation, BoardOptionsMayFollowTheCommand) {
    const auto after = RunTool({"info", "--memory", "4M", "--json"});
    ASSERT_EQ(after.status, 0) << after.err;
    EXPECT_EQ(after.Lines().at(0)["words"][2], 4194304);
    const auto inline_value = RunTool({"--json", "info", "--memory=2M"});
    ASSERT_EQ(inline_value.status, 0) << inline_value.err;
    EXPECT_EQ(inline_value.Lines().at(0)["words"][2], 2097152);
    // A flag takes no value: the option after it is read as an option.
    const auto after_flag = RunTool({"info", "--no-tv", "--memory", "4M", "--json"});
    ASSERT_EQ(after_flag.status, 0) << after_flag.err;
    EXPECT_EQ(after_flag.Lines().at(0)["words"][2], 4194304);
    // The same as before the command, and once only.
    EXPECT_EQ(RunTool({"set", "640x480x8", "--json"}).out,
              RunTool({"--json", "set", "640x480x8"}).out);
    ExpectUsageError(RunTool({"--memory", "4M", "info", "--memory", "2M"}), "--memory");
    // A name the command has is the command's: --help after a command explains the command.
    const auto help = RunTool({"set", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("usage: ruziru [BOARD OPTIONS] set MODE")) << help.out;
}

// Nothing runs, and no file is made or changed, when a script line is malformed, when the
// script cannot be read, or when a file the run would write is the script.
TEST(ToolInvocation, AScriptIsReadAndCheckedBeforeAnythingOpens) {
    struct Case {
        const char* what;
        std::vector<std::string> args;  // SC: the script file
        std::string script;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"help on a script line", {"script", "SC"}, "info\nset -h\n", "line 2: set: help is not"},
        {"a board option on a script line",
         {"script", "SC"},
         "info --json\n",
         "line 1: --json: board options go on the command line"},
        {"an unreadable script", {"script", "SC/none"}, "", "cannot read the script"},
        {"the trace over the script", {"--trace", "SC", "script", "SC"}, "info\n", "same file"},
        {"the VCD over the script", {"--vcd", "SC", "script", "SC"}, "info\n", "same file"},
        {"a drawing over the script",
         {"script", "SC"},
         "info\ndiagram 640x480x8 --svg SC\n",
         "line 2: script and --svg name the same file"},
        {"the store over the script", {"--registry", "SC", "script", "SC"}, "info\n", "same file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const fs::path script = dir / "sc.txt";
        std::string text = c.script;
        if (const size_t at = text.find("SC"); at != std::string::npos)
            text.replace(at, 2, script.string());
        WriteFile(script, text);
        std::vector<std::string> args = {"--registry", (dir / "s.reg").string(), "--number",
                                         "TvContrast=1"};
        if (c.args.front() == "--registry") args.clear();
        for (std::string arg : c.args) {
            if (arg.starts_with("SC")) arg = script.string() + arg.substr(2);
            args.push_back(arg);
        }
        // In the scratch directory: a file the tool should not have written lands there.
        ExpectUsageError(RunTool(args, InDirectory(dir.path())), c.error);
        EXPECT_EQ(ReadFile(script), text);
        EXPECT_SAME_SEQUENCE(Entries(dir.path()), std::vector<std::string>{"sc.txt"});
        EXPECT_FALSE(fs::exists(dir / "s.reg")) << "the --number value was saved";
    }
}

// Each line runs once: a line's settings write is saved once and said so in its JSON, and a
// byte-order mark before the first line is no part of its command.
TEST(ToolInvocation, EachScriptLineRunsOnceAndSaysWhatItSaved) {
    ScratchDir dir;
    const std::string store = (dir / "s.reg").string();
    const auto run = RunTool({"--registry", store, "--json", "script"},
                             "\xEF\xBB\xBFprop 8 33 5\ninfo\nprop 8 33 6\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = run.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["command"], "prop 8 33 5");
    EXPECT_EQ(lines[0]["saved"], true);
    EXPECT_FALSE(lines[1].contains("saved"));
    EXPECT_EQ(lines[2]["saved"], true);
    EXPECT_NE(ReadFile(dir / "s.reg").find("\"TvBrightness\""), std::string::npos);
    // The trace holds each line's port accesses once: nothing ran them on another board first,
    // nor twice on this one.
    const std::string trace = (dir / "trace").string();
    const auto traced =
        RunTool({"--trace", trace, "--json", "script"}, "init\nset 640x480x8\nset 800x600x16\n");
    ASSERT_EQ(traced.status, 0) << traced.err;
    uint64_t accesses = 0;
    for (const json& line : traced.Lines())
        accesses += line["cost"]["port_accesses"].get<uint64_t>();
    const std::string text = ReadFile(trace);
    // The cost counts the miniport's own register writes too, which the trace does not list.
    const auto traced_lines = static_cast<uint64_t>(std::count(text.begin(), text.end(), '\n'));
    EXPECT_LE(traced_lines, accesses);
    EXPECT_GT(traced_lines, accesses * 9 / 10);
}

// stdout is known by what it is, not by its name: an output that names it is stdout, the store
// may not be where it goes, and a closed stdout is refused before anything is opened.
TEST(ToolInvocation, StdoutIsKnownByWhatItIs) {
    ScratchDir dir;
    const std::string out = (dir / "out").string();
    const std::string store = (dir / "s.reg").string();
    WriteFile(store, "");
    using Open = testing_support::SubprocessOptions::Open;
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::optional<fs::path> stdout_to;  // else stdout closed
        Open open;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"a trace on stdout's fd under the JSON",
         {"--json", "--trace", "/proc/self/fd/1", "info"},
         out,
         Open::Create,
         "stdout holds the JSON"},
        {"two outputs on stdout",
         {"--trace", "-", "--vcd", "/proc/self/fd/1", "info"},
         out,
         Open::Create,
         "both write to stdout"},
        {"stdout appended to the store",
         {"--registry", store, "--trace", "-", "info"},
         store,
         Open::Append,
         "is where stdout goes"},
        {"stdout closed", {"info"}, std::nullopt, Open::Existing, "stdout is closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::SubprocessOptions options;
        options.stdout_to = c.stdout_to;
        options.stdout_open = c.open;
        options.stdout_closed = !c.stdout_to;
        const auto run = RunTool(c.args, options);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    }
    EXPECT_EQ(ReadFile(store), "");
    // A full stdout gives the message it gives without --json (a full device of the test's own).
    const fs::path full = dir / "full";
    if (!file_cases::MakeCharDevice(full, 7)) return;
    WriteFile(dir / "sc", "info\ninfo\n");
    for (const bool with_json : {false, true}) {
        std::vector<std::string> args = {"script", (dir / "sc").string()};
        if (with_json) args.insert(args.begin(), "--json");
        testing_support::SubprocessOptions options;
        options.stdout_to = full;
        const auto run = RunTool(args, options);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "error: stdout: cannot write: No space left on device\n");
    }
}

// An output may not be the store's lock or one of its temporary files, and a drawing that cannot
// be written is found before anything runs: the store is left as it was.
TEST(ToolInvocation, OutputsThatWouldHarmTheStoreOrCannotBeWrittenAreRefusedFirst) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"diagram 640x480x8 --svg .s.reg.lock", "the settings file's lock"},
        {"diagram 640x480x8 --svg .s.reg.tmp-AbCdEf", "the settings file's temporary file"},
        {"set 640x480x8\ndiagram 640x480x8 --svg gone/x.svg",
         "line 2: --svg gone/x.svg: cannot write it: its directory does not exist"},
    };
    for (const auto& [script, error] : cases) {
        SCOPED_TRACE(script);
        ScratchDir dir;
        const fs::path sc = dir / "sc";
        WriteFile(sc, script + "\n");
        const auto run =
            RunTool({"--registry", "s.reg", "--number", "TvContrast=1", "script", "sc"},
                    InDirectory(dir.path()));
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(error), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(dir / "s.reg"));
    }
}

// A long path is shortened in a message, not the reason after it.
TEST(ToolInvocation, ALongPathKeepsItsReason) {
    ScratchDir dir;
    const std::string svg =
        (dir / std::string(300, 'd') / std::string(200, 'e') / "x.svg").string();
    const auto run = RunTool({"diagram", "640x480x8", "--svg", svg});
    ExpectUsageError(run, "…");
    EXPECT_TRUE(
        run.err.ends_with(": cannot write it: cannot reach its directory: File name too "
                          "long\n"))
        << run.err;
}

// C1 controls in a message are escaped as C0 ones are.
TEST(ToolInvocation, C1ControlsAreEscaped) {
    const auto run = RunTool({"script"},
                             "set \xC2\x9B"
                             "1m\n");
    ExpectUsageError(run, "mode '\\u009b1m'");
}

}  // namespace
