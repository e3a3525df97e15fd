// The nt build's ruziru.dll against the built-in library: the same scripts run on the same
// boards both ways must give the same bytes: every JSON line (results, records, the context,
// the registers, the encoder, cost; the DLL's stack use aside), the exit status and stderr, and the
// files the board writes (the settings file, the port trace, the bus waveform). The DLL's port
// sites are patched to thunks, as the tool does by default; one board runs with the trap alone,
// where each access costs microseconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "first_difference.h"
#include "loader/call_stack.h"
#include "tool_support.h"

namespace {

using nlohmann::json;
using tool_support::ReadFile;
using tool_support::RunTool;
using tool_support::ScratchDir;

const std::string kScripts = RUZIRU_SOURCE_DIR "/tests/hosted/";

std::string Script(const std::string& name) {
    return ReadFile(kScripts + name);
}

// A mode set of every row of the mode table at each depth given, with its own refresh rate.
std::string EveryRow(const std::vector<int>& depths) {
    const json tables = json::parse(RunTool({"--json", "tables"}).out);
    std::string script;
    for (const json& row : tables["modes"])
        for (int depth : depths)
            script += "set " + std::to_string(row["Width"].get<int>()) + "x" +
                      std::to_string(row["Height"].get<int>()) + "x" + std::to_string(depth) + "@" +
                      std::to_string(row["Refresh"].get<int>()) + "\n";
    return script + "context\nhardware\nencoder\nregistry\n";
}

// Every property number (and the first past them) with every operation, on a TV mode and then
// on a monitor mode; Set and TestSet with values in range and out of it.
std::string EveryProperty() {
    const char* operations[] = {"0",        "1 1",    "1 5 9", "2",    "4", "0x11 2",
                                "0x11 300", "0x21 1", "0x22",  "0x42", "3"};
    std::string script;
    for (const char* mode : {"640x480x16@60", "1024x768x16@75"}) {
        script += std::string("set ") + mode + "\n";
        for (int number = 0; number <= 21; ++number)
            for (const char* operation : operations)
                script += "prop " + std::to_string(number) + " " + operation + "\n";
        script += "context\nencoder\n";
    }
    return script + "registry\n";
}

// Every TvControl code (and the first past them), read, set to values in range and out of it,
// and an unknown operation; then a TV mode set that applies the override.
std::string EveryTvCode() {
    std::string script = "set 640x480x16@60\n";
    for (int code = 0; code <= 12; ++code) {
        const std::string c = "tv " + std::to_string(code);
        script += c + " 0\n" + c + " 1 1\n" + c + " 1 0x7F\n" + c + " 1 0xFFFF\n" + c + " 2 0\n";
    }
    return script + "context\nset 800x600x16@60\ncontext\nencoder\nhardware\n";
}

struct Board {
    const char* name;
    std::vector<std::string> options;
    std::string (*script)();
    bool files = false;         // also compare the port trace and the bus waveform
    bool trapped_only = false;  // the DLL's port sites left unpatched, every access trapped
};

const Board kBoards[] = {
    {"Calls", {}, [] { return Script("calls.script"); }, true},
    {"CallsTrapped", {}, [] { return Script("calls.script"); }, true, true},
    {"EveryRowAt16", {}, [] { return EveryRow({16}); }},
    {"EveryRowAt8And32NoTv",
     {"--no-tv", "--memory", "4M"},
     [] {
         return EveryRow({8, 32});
     }},
    // Without a monitor every mode would go to the TV, a whole encoder load each: no TV either.
    {"EveryRowSmallBoardNoDisplay",
     {"--no-monitor", "--no-tv", "--memory", "1M", "--memory-type-bits", "0"},
     [] { return EveryRow({8}); }},
    {"EveryProperty", {"--number", "TvFlickerFilter=2"}, EveryProperty},
    {"EveryTvCode", {"--tv-connected", "B"}, EveryTvCode},
    // Every unacknowledged byte waits out its timeouts: the short script, on a slower bus.
    {"TvNak",
     {"--tv-fault", "nak", "--bus-ns", "4000"},
     [] { return Script("tv_nak.script"); },
     true},
    {"TvForget", {"--tv-fault", "forget:5"}, [] { return Script("faults.script"); }},
    {"TvSdaLow", {"--tv-fault", "sda-low"}, [] { return Script("faults.script"); }},
    {"NoTv", {"--no-tv"}, [] { return Script("faults.script"); }},
    {"NothingConnected", {"--tv-connected", "NONE"}, [] { return Script("faults.script"); }},
    {"BlankingStuck", {"--blanking-stuck"}, [] { return Script("faults.script"); }},
    {"StoreReadsFail", {"--store-fault", "reads"}, [] { return Script("faults.script"); }},
    {"StoreWritesFail", {"--store-fault", "writes"}, [] { return Script("faults.script"); }},
    {"TimerFrozen", {"--timer-fault", "frozen"}, [] { return Script("faults.script"); }},
    {"TimerBackwards", {"--timer-fault", "backwards"}, [] { return Script("faults.script"); }},
    {"OtherPowerOnState",
     {"--board-state", "0x80", "--memory-timing", "0x01015173", "--memory-type-bits", "0x08",
      "--bus-ns", "3000"},
     [] { return Script("faults.script"); }},
};

void PrintTo(const Board& board, std::ostream* out) {
    *out << board.name;
}

class HostedComparison : public testing::TestWithParam<Board> {};

struct Outcome {
    tool_support::ToolRun run;
    std::string registry, trace, vcd;
};

// Runs the board's script with a settings file of its own, seeded with stored values that the
// start-up reads, and the trace and waveform when asked.
Outcome RunBoard(const Board& board, const std::string& script, bool hosted) {
    ScratchDir dir;
    tool_support::WriteFile(
        dir / "settings.reg",
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\SYSTEM\\ruziru]\r\n"
        "\"TvPos\"=dword:00030002\r\n\"RefreshRate800x600x16\"=dword:0000004b\r\n");
    std::vector<std::string> args = board.options;
    args.insert(args.end(), {"--registry", (dir / "settings.reg").string()});
    if (board.files)
        args.insert(args.end(),
                    {"--trace", (dir / "trace").string(), "--vcd", (dir / "vcd").string()});
    if (hosted) args.insert(args.end(), {"--library", RUZIRU_NT_LIBRARY});
    args.insert(args.end(), {"--json", "script"});
    if (hosted && board.trapped_only) setenv("RUZIRU_PORT_TRAP_ONLY", "1", 1);
    Outcome o{RunTool(args, script), ReadFile(dir / "settings.reg"), "", ""};
    unsetenv("RUZIRU_PORT_TRAP_ONLY");
    if (board.files) {
        o.trace = ReadFile(dir / "trace");
        o.vcd = ReadFile(dir / "vcd");
    }
    return o;
}

TEST_P(HostedComparison, SameBytesBothWays) {
    if (!RUZIRU_32BIT) GTEST_SKIP() << "only the i386 build hosts the DLL";
    if (!std::filesystem::exists(RUZIRU_NT_LIBRARY))
        GTEST_SKIP() << RUZIRU_NT_LIBRARY
                     << " is absent: build it with `cmake --preset nt && cmake --build --preset "
                        "nt` (scripts/test nt), then run these tests again";
    const Board& board = GetParam();
    const std::string script = board.script();
    const Outcome built_in = RunBoard(board, script, false);
    Outcome hosted = RunBoard(board, script, true);
    ASSERT_EQ(built_in.run.status, 0) << built_in.run.err;
    EXPECT_EQ(hosted.run.status, built_in.run.status) << hosted.run.err;
    EXPECT_EQ(hosted.run.err, built_in.run.err);
    // Each line of a command that called the DLL says how deep its stack went, within the
    // stack a kernel thread has; apart from that key, the same bytes.
    const std::regex stack_key(",\"dll_stack_bytes\":([0-9]+)");
    size_t deepest = 0;
    for (std::sregex_iterator it(hosted.run.out.begin(), hosted.run.out.end(), stack_key), end;
         it != end; ++it)
        deepest = std::max<size_t>(deepest, std::stoul((*it)[1].str()));
    EXPECT_GT(deepest, 0u);
    EXPECT_LE(deepest, loader::CallStack::kDefaultBytes);
    RecordProperty("dll_stack_bytes", static_cast<int>(deepest));
    hosted.run.out = std::regex_replace(hosted.run.out, stack_key, "");
    // Line by line, so that a difference names its command.
    const auto expected = built_in.run.Lines();
    const auto actual = hosted.run.Lines();
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(actual[i].dump(), expected[i].dump()) << "line " << i + 1;
    EXPECT_SAME_SEQUENCE(hosted.run.out, built_in.run.out);
    EXPECT_SAME_SEQUENCE(hosted.registry, built_in.registry);
    EXPECT_SAME_SEQUENCE(hosted.trace, built_in.trace);
    EXPECT_SAME_SEQUENCE(hosted.vcd, built_in.vcd);
    EXPECT_EQ(built_in.trace.empty(), !board.files);
}

INSTANTIATE_TEST_SUITE_P(Boards, HostedComparison, testing::ValuesIn(kBoards),
                         [](const testing::TestParamInfo<Board>& case_info) {
                             return std::string(case_info.param.name);
                         });

}  // namespace
