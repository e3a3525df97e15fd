// End-to-end tests of the ruziru binary: its command line, its script runner and the JSON the
// commands print.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "ruziru/ruziru.h"
#include "tool_support.h"

namespace {

using nlohmann::json;
using tool_support::RunTool;
using tool_support::ScratchDir;

using tool_support::ExpectUsageError;

// The script holds four lines but only three JSON lines come back: a comment line prints nothing.
// The first context shows the record before init has filled it, the second shows it afterwards.
TEST(ToolScript, ContextBeforeAndAfterInitialise) {
    auto run = RunTool({"--json", "script"},
                       "context\ninit\n# the context as Initialise left it\ncontext\n");
    ASSERT_EQ(run.status, 0) << run.err;
    auto lines = run.Lines();
    // This must be an ASSERT: the checks below index lines[0] to lines[2], which would read past
    // the vector if the script had stopped early.
    ASSERT_EQ(lines.size(), 3u);

    // Looking makes no call: the record is still the zeroed storage, with no cost.
    EXPECT_EQ(lines[0]["command"], "context");
    EXPECT_EQ(lines[0]["Magic"], 0);
    // A null pointer in the context is printed as JSON null, not as 0. The same field reads 1 once
    // init has chosen a tuning table.
    EXPECT_TRUE(lines[0]["TuningItems"].is_null());
    EXPECT_FALSE(lines[0].contains("cost"));

    EXPECT_EQ(lines[1]["command"], "init");
    EXPECT_EQ(lines[1]["result"], RuziruInitialised);
    EXPECT_GT(lines[1]["cost"]["port_accesses"].get<uint64_t>(), 0u);
    // With no --bus-ns given, each port access takes at least 1000 ns of virtual time, so 50
    // accesses need a cost of 50000 ns or more. It is only a lower bound.
    EXPECT_GE(lines[1]["cost"]["virtual_ns"].get<uint64_t>(),
              lines[1]["cost"]["port_accesses"].get<uint64_t>() * 1000);

    const json& c = lines[2];
    EXPECT_EQ(c["ContextSize"], sizeof(TimingContext));
    EXPECT_EQ(c["Magic"], RUZIRU_CONTEXT_MAGIC);
    EXPECT_EQ(c["CurrentModeIndex"], 65535);
    EXPECT_EQ(c["MiniportHandle"], board::Board::kMiniportHandle);
    // The third word is the memory size in bytes: 8 * 1024 * 1024 = 8388608.
    // BoardOptionsShapeTheContext changes just this word with --memory.
    EXPECT_EQ(c["AdapterInfo"], json({36, 1, 8388608, 56, 1, 0, 0, 0, 0}));
    EXPECT_EQ(c["DisplayFlags"], RUZIRU_DISPLAY_MONITOR | RUZIRU_DISPLAY_TV_ENCODER);
    EXPECT_EQ(c["TimingGroupMask"], 3);
    // 0xC0 is bits 7 and 6. With TimingMask=0x1C2 in the registry the same field becomes 0xC2.
    EXPECT_EQ(c["AttributeMask"], 0xC0);
    EXPECT_EQ(c["TvTimingGroupMask"], 0x04);
    EXPECT_EQ(c["TuningItems"], 1);
    EXPECT_TRUE(c["MemoryTimingRows"].is_null());
    EXPECT_EQ(c["Tv"]["OutputControl"], 0x83);
    // The object is compared as a whole, so a member that is added, dropped or renamed in the
    // printed context fails here too. The order of the members does not matter.
    EXPECT_EQ(c["TvOverride"], json({{"Enabled", 0},
                                     {"FormatCode", 0},
                                     {"Flicker", 1},
                                     {"Register2", 0},
                                     {"Brightness", 69},
                                     {"OutputControl", 3},
                                     {"Reserved", {0, 0}},
                                     {"PositionX", 0},
                                     {"PositionY", 0}}));
    // Only the number of entries is fixed for the request and the timing, not their values.
    EXPECT_EQ(c["CurrentRequest"].size(), 8u);
    EXPECT_EQ(c["CurrentTiming"].size(), 10u);
}

// The board options reach the board: each row changes what Initialise finds.
TEST(ToolScript, BoardOptionsShapeTheContext) {
    // Each row starts a process of its own, so the options of one row cannot leak into the next.
    // The expected value is JSON so that one table can hold both numbers and whole arrays.
    struct Case {
        std::vector<std::string> options;
        const char* field;
        json expected;
    };
    // Sizes may be decimal with a suffix or plain hexadecimal: 4M is 4 * 1048576 = 4194304 and
    // 0x100000 is 1048576. The two --number rows that give more than eight bits expect what the
    // low byte holds: 0x101 gives 1 and 0x1C2 gives 0xC2.
    const Case cases[] = {
        {{"--memory", "4M"}, "AdapterInfo", {36, 1, 4194304, 56, 1, 0, 0, 0, 0}},
        {{"--memory", "0x100000"}, "AdapterInfo", {36, 1, 1048576, 56, 1, 0, 0, 0, 0}},
        {{"--no-monitor"}, "TimingGroupMask", 0x04},
        {{"--no-monitor", "--board-state", "2"}, "TimingGroupMask", 0x10},
        {{"--no-tv"}, "DisplayFlags", RUZIRU_DISPLAY_MONITOR},
        {{"--memory-type-bits", "0x08"}, "TuningItems", 2},
        {{"--number", "TimingGroup=0x101", "--number", "TimingMask=2"}, "TimingGroupMask", 1},
        {{"--number", "TimingMask=0x1C2"}, "AttributeMask", 0xC2},
        // The text mode's palette has no load on the comparator's levels either way; the
        // monitor is still sensed.
        {{"--power-on", "text"},
         "DisplayFlags",
         RUZIRU_DISPLAY_MONITOR | RUZIRU_DISPLAY_TV_ENCODER},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(json(test.options).dump());
        std::vector<std::string> args = test.options;
        // The board options go in front of the command, as the usage line has them.
        args.insert(args.end(), {"--json", "context"});
        auto run = RunTool(args);
        ASSERT_EQ(run.status, 0) << run.err;
        // Indexing a parsed object with a name it lacks yields null, so a missing field shows up
        // as a mismatch with the expected value.
        EXPECT_EQ(json::parse(run.out)[test.field], test.expected);
    }
}

TEST(ToolScript, CallAndInfoAnswers) {
    struct Case {
        const char* line;
        json result;
        json words;  // null: the line has none
    };
    // In the info rows the first word is the number asked for, or 36 when none is given. With 5
    // the other words stay zero, while 6, 13 and 36 all give the same eight words after the first.
    const Case cases[] = {
        {"call 0 0", sizeof(TimingContext), nullptr},
        {"call 9 0", -2, nullptr},
        {"call 11 0", -1, nullptr},
        {"call 0xFFF 0", -1, nullptr},
        {"call 0x1000 0", -1, nullptr},
        {"call 0x1003 0", -1, nullptr},
        {"call 0x1001 21", 0, nullptr},
        // Calls that need a buffer refuse a null one instead of using it.
        {"call 2 0", -2, nullptr},
        {"call 3 0", -2, nullptr},
        {"call 4 0", -2, nullptr},
        {"call 5 0", -2, nullptr},
        {"call 6 0", -2, nullptr},
        {"call 7 0", 0, nullptr},
        {"call 8 0", -2, nullptr},
        {"call 0x1001 1", 0, nullptr},
        {"call 0x1002 0", 0xFFFF, nullptr},
        {"info 5", 0, {5, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"info 6", 0, {6, 1, 8388608, 56, 1, 0, 0, 0, 0}},
        {"info 13", 0, {13, 1, 8388608, 56, 1, 0, 0, 0, 0}},
        {"info", 0, {36, 1, 8388608, 56, 1, 0, 0, 0, 0}},
        {"describe", 0, {0x55564F56, 512, 8208, 4096, 4098}},
        {"call 1 0", -2, nullptr},
    };
    // All rows go into one script and therefore share one run of the tool. A new row that changes
    // state may alter the answers of the rows after it.
    std::string script;
    for (const Case& test : cases)
        script += std::string(test.line) + "\n";
    auto run = RunTool({"--json", "script"}, script);
    ASSERT_EQ(run.status, 0) << run.err;
    auto lines = run.Lines();
    // Output line i is matched with row i, so the counts must agree before the loop indexes both.
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(cases[i].line);
        // The command is echoed as the script wrote it: "call 0xFFF 0" keeps its hexadecimal
        // spelling.
        EXPECT_EQ(lines[i]["command"], cases[i].line);
        EXPECT_EQ(lines[i]["result"], cases[i].result);
        if (!cases[i].words.is_null()) {
            EXPECT_EQ(lines[i]["words"], cases[i].words);
        }
        // Every one of these commands reports a cost, even a refused call, unlike context, which
        // has none.
        EXPECT_TRUE(lines[i].contains("cost"));
    }
}

TEST(ToolCommandLine, MalformedInputIsRefused) {
    // Several rows sit just outside a limit: 9 and 100001 around the bus range of 10 to 100000,
    // 256 for a byte, and 0x100000000 for a 32-bit number. 5000M is 5242880000 bytes, which 32
    // bits cannot hold either.
    const std::vector<std::vector<std::string>> cases = {
        {"no-such-command"},
        {"--no-such-option", "info"},
        {"--bus-ns", "9", "info"},
        {"--bus-ns", "100001", "info"},
        {"--bus-ns", "ten", "info"},
        {"--memory", "5000M", "info"},
        {"--memory", "8X", "info"},
        {"--board-state", "256", "info"},
        {"--memory-type-bits", "0x20", "info"},
        {"--tv-connected", "C", "info"},
        {"--tv-fault", "forget:x", "info"},
        {"--tv-fault", "forget:256", "info"},
        {"--tv-fault", "stuck", "info"},
        {"--store-fault", "both", "info"},
        {"--timer-fault", "slow", "info"},
        {"--power-on", "bios", "info"},
        {"--number", "TimingGroup", "info"},
        {"--number", "TimingGroup=-1", "info"},
        {"--number", "=5", "info"},
        {"info", "0x100000000"},
        {"info", "1", "2"},
        {"call", "1"},
        {"reserve", "1", "2"},  // only a script line
        {"script", "/nonexistent/script"},
        {"--trace", "/nonexistent/dir/trace", "info"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(json(args).dump());
        auto run = RunTool(args);
        ExpectUsageError(run);
        // A refused command line must leave stdout empty, so that a reader of the JSON never gets
        // a partial answer together with an error.
        EXPECT_EQ(run.out, "");
    }
    // The limits themselves are accepted.
    for (const char* ns : {"10", "100000"}) {
        // These two values pair with the refused 9 and 100001 above; together they pin both ends
        // of the range as inclusive.
        auto run = RunTool({"--bus-ns", ns, "info"});
        EXPECT_EQ(run.status, 0) << run.err;
    }
}

TEST(ToolCommandLine, MalformedScriptLineIsNamed) {
    struct Case {
        const char* script;
        const char* error;
        size_t lines_before;  // lines that ran and printed before the bad one
    };
    const Case cases[] = {
        // Lines are split, looked up and their arguments checked before any runs.
        {"info\n\nno-such-command\n", "line 3: ", 0},
        {"info\ninfo 'unterminated\n", "line 2: ", 0},
        {"info\nscript\n", "line 2: ", 0},
        {"info\n# comment\ninfo x\ninfo\n", "line 3: info: ", 0},
        {"describe\nreserve 1\n", "line 2: reserve: ", 0},
        {"set 640x480x8\nprop 8 33 5\nset 640x480\n", "line 3: mode '640x480'", 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.script);
        auto run = RunTool({"--json", "script"}, test.script);
        ExpectUsageError(run, test.error);
        // The count is 0 in every row although valid lines come before the bad one, because the
        // whole script is checked first. Empty output gives an empty vector from Lines().
        EXPECT_EQ(run.Lines().size(), test.lines_before);
    }
}

TEST(ToolCommandLine, QuotedScriptWordsAndComments) {
    // Quotes may surround a whole word or just part of one: 0x100"3" joins up to 0x1003, a call
    // that answers -1. A # after a word starts a comment that runs to the end of the line.
    auto run = RunTool({"--json", "script"}, "  info '6' # words 1 to 4\n\"call\" 0x100\"3\" 0\n");
    ASSERT_EQ(run.status, 0) << run.err;
    auto lines = run.Lines();
    ASSERT_EQ(lines.size(), 2u);
    // The word would be 0 had the argument arrived as 5, as CallAndInfoAnswers shows.
    EXPECT_EQ(lines[0]["words"][2], 8388608);
    EXPECT_EQ(lines[1]["result"], -1);
}

TEST(ToolCommandLine, CorruptRegistryFileIsRefusedAndKept) {
    ScratchDir dir;
    const auto path = dir / "settings.reg";
    const std::string corrupt =
        "Windows Registry Editor Version 5.00\r\n"
        "\r\n"
        "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\ruziru\\Device0]\r\n"
        "\"TimingGroup\"=dword:00000003\r\n"
        "\"TimingMask\"=dword:zz\r\n";
    tool_support::WriteFile(path, corrupt);
    // The valid TvBrightness setting is passed along with the damaged file, so a run that stored
    // it in spite of the error would be caught by the comparison below.
    auto run = RunTool({"--registry", path.string(), "--number", "TvBrightness=5", "info"});
    ExpectUsageError(run, path.string() + ":5:");
    // Both helpers open the file in binary mode, so the comparison covers the \r\n line ends as
    // well.
    EXPECT_EQ(tool_support::ReadFile(path), corrupt);
}

TEST(ToolCommandLine, HelpAndDemo) {
    auto help = RunTool({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* name : {"demo", "context", "registry", "info [N]", "call FUNCTION ARGUMENT",
                             "script [FILE]", "reserve LINES BYTES", "--tv-fault"})
        EXPECT_NE(help.out.find(name), std::string::npos) << name;

    auto demo = RunTool({});
    EXPECT_EQ(demo.status, 0) << demo.err;
    EXPECT_NE(demo.out.find("monitor"), std::string::npos) << demo.out;
}

// A newcomer's way in: --help names every command, each command's --help explains each of its
// arguments, and all of it fits 100 columns.
TEST(ToolCommandLine, HelpReachesEveryCommandWithin100Columns) {
    // Returns an AssertionResult and not a bool, so that a failure prints the offending line. The
    // length excludes the newline: 100 characters pass, 101 fail.
    auto fits = [](const std::string& text) {
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            if (line.size() > 100) return ::testing::AssertionFailure() << "too wide: " << line;
        return ::testing::AssertionSuccess();
    };
    auto help = RunTool({"--help"});
    ASSERT_EQ(help.status, 0);
    EXPECT_TRUE(fits(help.out));
    // Each command is listed with the words that its own help must explain; an empty list means
    // that only the usage line and the width are checked.
    const std::vector<std::pair<std::string, std::vector<std::string>>> commands = {
        {"demo", {}},
        {"tables", {}},
        {"modes", {}},
        {"match", {"MODE", "--pitch N", "--conservative", "--reserve LINES BYTES"}},
        {"set", {"MODE", "--pitch N", "--conservative", "--reserve LINES BYTES"}},
        {"gtf", {"WIDTH", "HEIGHT", "HZ", "--limit KHZ", "--double-scan"}},
        {"pll", {"HZ"}},
        {"crtc", {"ACTION", "VALUES"}},
        {"prop", {"NUMBER", "OP", "--input-size N", "TvBrightness", "GetStoredDefault"}},
        {"tv", {"CODE", "OP", "VALUE", "brightness", "override"}},
        {"script", {"FILE"}},
        {"diagram", {"MODE", "--svg FILE"}},
        {"modeline", {"MODE"}},
        {"context", {}},
        {"registry", {}},
        {"encoder", {}},
        {"hardware", {}},
        {"info", {"N"}},
        {"describe", {}},
        {"init", {}},
        {"call", {"FUNCTION", "ARGUMENT", "SetMode"}},
    };
    for (const auto& [command, words] : commands) {
        SCOPED_TRACE(command);
        // The newline and two spaces tie the match to the start of an entry in the list, so a
        // mention of the command in running text does not count.
        EXPECT_NE(help.out.find("\n  " + command), std::string::npos);
        auto run = RunTool({command, "--help"});
        EXPECT_EQ(run.status, 0) << run.err;
        // The calculators build no board and take no board options.
        const bool calculator =
            command == "tables" || command == "gtf" || command == "pll" || command == "crtc";
        // For pll the text must start with "usage: ruziru pll", for set with "usage: ruziru [BOARD
        // OPTIONS] set".
        EXPECT_TRUE(run.out.starts_with(std::string("usage: ruziru ") +
                                        (calculator ? "" : "[BOARD OPTIONS] ") + command))
            << run.out;
        // Comparing the two conditions checks both directions: a calculator must not mention board
        // options anywhere in its help, and every other command must.
        EXPECT_EQ(calculator, run.out.find("[BOARD OPTIONS]") == std::string::npos) << run.out;
        EXPECT_TRUE(fits(run.out));
        // The spaces around the word make it stand alone as an entry. Without them a short name
        // such as N would be found inside almost any text.
        for (const std::string& word : words)
            EXPECT_NE(run.out.find("  " + word + " "), std::string::npos) << word << "\n"
                                                                          << run.out;
    }
}

TEST(ToolCommandLine, VersionIsOneLine) {
    auto run = RunTool({"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.starts_with("ruziru ")) << run.out;
    // The first newline must be the last character. Empty output would pass this line, since 0 - 1
    // wraps to npos, so the check for the prefix above is needed as well.
    EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;
}

// A name and its number are the same argument, in any letter case.
TEST(ToolCommandLine, NamesStandForTheirNumbers) {
    // Each pair holds the same command spelled with names and with numbers. Numbers may be
    // hexadecimal, as 0x22 is for GETSTOREDDEFAULT.
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases = {
        {{"prop", "TvBrightness", "Set", "29"}, {"prop", "8", "1", "29"}},
        {{"prop", "tvbrightness", "GETSTOREDDEFAULT"}, {"prop", "8", "0x22"}},
        {{"prop", "PositionAdjust", "GetRange"}, {"prop", "18", "4"}},
        {{"tv", "Brightness", "get"}, {"tv", "5", "0"}},
        {{"tv", "override", "set", "1"}, {"tv", "11", "1", "1"}},
        {{"call", "setmode", "0"}, {"call", "6", "0"}},
    };
    for (const auto& [named, numbered] : cases) {
        SCOPED_TRACE(json(named).dump());
        std::vector<std::string> a = {"--json"}, b = {"--json"};
        a.insert(a.end(), named.begin(), named.end());
        b.insert(b.end(), numbered.begin(), numbered.end());
        auto by_name = RunTool(a);
        auto by_number = RunTool(b);
        EXPECT_EQ(by_name.status, by_number.status) << by_name.err;
        // Equal output also means that the JSON cannot echo the argument as it was typed. Each run
        // is a new process, so a Set in the first does not affect the second.
        EXPECT_EQ(by_name.out, by_number.out);
        // Without this check, two runs that both failed and printed nothing would count as equal.
        EXPECT_FALSE(by_name.out.empty());
    }
}

// A mistyped command or option is answered with the nearest valid one; what was typed is
// quoted in the order it was typed, and no message keeps CLI11's capitalised wording.
TEST(ToolCommandLine, MistakesAreNamedWithTheNearestValidWord) {
    // Only the surplus is quoted: in "info 1 2 3" the 1 is taken as N, which leaves '2' and '3'.
    // Messages about a command's own arguments begin with its name, while those about board
    // options begin with the option.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"sett"}, "unknown command 'sett'; did you mean 'set'?"},
        {{"--memroy", "8M", "info"}, "unknown option '--memroy'; did you mean '--memory'?"},
        {{"set", "800x600x16", "--pich", "5"},
         "set: unknown option '--pich'; did you mean '--pitch'?"},
        {{"set", "800x600x16", "one", "two"}, "set: unexpected arguments 'one' 'two' "},
        {{"info", "1", "2", "3"}, "info: unexpected arguments '2' '3' "},
        {{"set"}, "set: MODE is missing"},
        {{"gtf", "640", "480", "300"}, "gtf: HZ must be 1 to 255, got 300"},
        {{"--bus-ns", "5", "info"}, "--bus-ns must be 10 to 100000, got 5"},
        {{"--tv-connected", "C", "info"}, "--tv-connected: expected NONE, A, B or BOTH, got 'C'"},
        {{"crtc", "encod", "1"}, "crtc: ACTION: expected encode or decode, got 'encod'"},
        {{"match", "640x480x8", "--pitch"}, "match: --pitch needs a value"},
        {{"match", "640x480x8", "--reserve", "1"}, "match: --reserve takes 2 values, got 1"},
        {{"--memory", "8M", "--memory", "4M", "info"}, "--memory given more than once"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(json(args).dump());
        auto run = RunTool(args);
        ExpectUsageError(run, "error: " + message);
        // These are fragments of the library's own messages; finding one means that an error
        // reached the user without being reworded.
        for (const char* cli11 : {"The following", "Value ", "is required", "Expected "})
            EXPECT_EQ(run.err.find(cli11), std::string::npos) << run.err;
    }
    // The message above lists the choices in capitals, but lower case is accepted too.
    EXPECT_EQ(RunTool({"--tv-connected", "none", "info"}).status, 0);
}

// A timer that stands still or runs upward ends every wait as if it had elapsed: the demo
// ends and reports what it reports on a working timer; only its cost differs.
TEST(ToolCommandLine, DemoOnABrokenTimerReportsWhatAWorkingOneDoes) {
    auto working = RunTool({"--json", "demo"});
    ASSERT_EQ(working.status, 0) << working.err;
    json expected = json::parse(working.out);
    // The cost is the one part allowed to differ between the timers, so it is removed from both
    // sides before they are compared.
    expected.erase("cost");
    for (const char* fault : {"frozen", "backwards"}) {
        SCOPED_TRACE(fault);
        auto run = RunTool({"--timer-fault", fault, "--json", "demo"});
        ASSERT_EQ(run.status, 0) << run.err;
        json shown = json::parse(run.out);
        // The bound is two seconds of virtual time, which a wait that never saw its timer elapse
        // would exceed. It has to be checked before the next line erases the cost.
        EXPECT_LT(shown["cost"]["virtual_ns"], 2'000'000'000);
        shown.erase("cost");
        EXPECT_EQ(shown, expected);
    }
}

}  // namespace
