// The tool hosting a kernel-mode DLL (--library): the loader on good and bad files, the port
// trap on every form of in/out, and faults inside the image, all against the small probe DLL
// built beside the i386 tests (tests/hosted/trap_probe.c).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "loader/hosted_library.h"
#include "loader/pe_image.h"
#include "tool_support.h"

namespace {

using tool_support::ReadFile;
using tool_support::RunTool;
using tool_support::ScratchDir;
using tool_support::WriteFile;

constexpr uint32_t kPortForms = 0x100;
constexpr uint32_t kRelocatedRead = 0x200;
constexpr uint32_t kServices = 0x201;
constexpr uint32_t kFlagsAcrossPort = 0x202;
constexpr uint32_t kBranchIntoSite = 0x203;
constexpr uint32_t kOversizedConversion = 0x204;
constexpr uint32_t kStateIntoConstant = 0x205;
constexpr uint32_t kWriteValueDirectionSet = 0x206;
constexpr uint32_t kFlagsAcrossWholeFunction = 0x208;
constexpr uint32_t kEcxAcrossWholeFunction = 0x209;
constexpr uint32_t kWritesAboveItsStack = 0x40A;
constexpr uint32_t kFrameOf10000Bytes = 0x40B;
constexpr uint32_t kEndlessLoop = 0x407;
constexpr uint32_t kLoopWithTheAlarmBlocked = 0x40C;
constexpr uint32_t kLoopWithTheAlarmIgnored = 0x40D;
constexpr uint32_t kPausesForEver = 0x40E;
constexpr const char* kDevice = "0x4D500001";  // the miniport's handle
constexpr uint32_t kFaults = 0x300;
constexpr uint32_t kPreset = 0x12345678;  // eax before each `in` of the probe

#define SKIP_WITHOUT_PROBE()                                                              \
    do {                                                                                  \
        if (!RUZIRU_32BIT) GTEST_SKIP() << "only the i386 build hosts the DLL";           \
        if (std::string(RUZIRU_TRAP_PROBE).empty())                                       \
            GTEST_SKIP() << "the probe DLL needs i686-w64-mingw32-gcc (the nt packages)"; \
    } while (0)

void ExpectOneErrorLine(const tool_support::ToolRun& run, const std::string& fragment) {
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_TRUE(run.err.starts_with("error: ")) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "more than one line: " << run.err;
    EXPECT_NE(run.err.find(fragment), std::string::npos) << run.err;
}

// Replaces the first occurrence of `from` in the file's bytes by `to` (same length).
std::string Patched(std::string file, const std::string& from, const std::string& to) {
    size_t at = file.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) file.replace(at, to.size(), to);
    return file;
}

// The file's 16-bit word at the offset of the PE header plus `offset`, set to value.
std::string WithHeaderWord(std::string file, uint32_t offset, uint16_t value) {
    uint32_t pe;
    std::memcpy(&pe, file.data() + 0x3C, 4);
    std::memcpy(file.data() + pe + offset, &value, 2);
    return file;
}

struct TraceLine {
    std::string direction;
    unsigned port = 0;
    uint32_t value = 0;
};

TraceLine LastTraceLine(const std::string& trace) {
    std::istringstream in(trace);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    std::istringstream fields(last);
    std::string ns, port, value;
    TraceLine t;
    fields >> ns >> t.direction >> port >> value;
    t.port = std::stoul(port, nullptr, 16);
    t.value = static_cast<uint32_t>(std::stoul(value, nullptr, 16));
    return t;
}

// Every in/out form the trap decodes, through the probe's function 0x100 + form. The DX forms
// take the port from the argument (0x3C4, the sequencer index, which reads back what was
// written) and the value from its high half; the immediate forms use port 0x80.
TEST(HostedLibrary, EveryPortInstructionFormReachesTheBoard) {
    SKIP_WITHOUT_PROBE();
    struct Form {
        const char* direction;
        unsigned bits;
        bool dx;
    };
    const Form forms[] = {{"in", 8, true},   {"in", 16, true},   {"in", 32, true},
                          {"in", 8, false},  {"in", 16, false},  {"in", 32, false},
                          {"out", 8, true},  {"out", 16, true},  {"out", 32, true},
                          {"out", 8, false}, {"out", 16, false}, {"out", 32, false}};
    const uint32_t argument = 0x00A503C4;
    for (uint32_t form = 0; form < std::size(forms); ++form) {
        const Form& f = forms[form];
        SCOPED_TRACE(std::string(f.direction) + std::to_string(f.bits) + (f.dx ? " dx" : " imm"));
        ScratchDir dir;
        auto run = RunTool({"--library", RUZIRU_TRAP_PROBE, "--json", "--trace",
                            (dir / "trace").string(), "script"},
                           "call 0x106 0x000503C4\ncall " + std::to_string(kPortForms + form) +
                               " " + std::to_string(argument) + "\n");
        ASSERT_EQ(run.status, 0) << run.err;
        auto lines = run.Lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1]["cost"]["port_accesses"], 1);

        const TraceLine access = LastTraceLine(ReadFile(dir / "trace"));
        EXPECT_EQ(access.direction, f.direction + std::to_string(f.bits));
        EXPECT_EQ(access.port, f.dx ? 0x3C4u : 0x80u);
        const uint32_t mask = f.bits == 32 ? 0xFFFFFFFF : (1u << f.bits) - 1;
        const auto result = static_cast<uint32_t>(lines[1]["result"].get<int32_t>());
        if (f.direction == std::string("in")) {
            // The bits above the width keep what eax held.
            EXPECT_EQ(result, (kPreset & ~mask) | access.value);
            if (f.dx && f.bits == 8) {
                EXPECT_EQ(access.value, 0x05u) << "the index written first";
            }
        } else {
            EXPECT_EQ(access.value, 0x00A500A5u & mask);
        }
    }
}

// The probe's data holds an absolute address; the tool never maps an image at its preferred
// base, so reading through it works only with the relocations applied. The engine services
// answer through the stdcall thunks, eight rounds of each on one stack.
TEST(HostedLibrary, RelocatedImageAndEngineServices) {
    SKIP_WITHOUT_PROBE();
    auto run =
        RunTool({"--library", RUZIRU_TRAP_PROBE, "--board-state", "0x5A", "--json", "script"},
                "call " + std::to_string(kRelocatedRead) + " 0\ncall " + std::to_string(kServices) +
                    " 0x4D500001\n");
    ASSERT_EQ(run.status, 0) << run.err;
    auto lines = run.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(static_cast<uint32_t>(lines[0]["result"].get<int32_t>()), 0x600DF00Du);
    // Each round: 22 bytes of "RefreshRate" in UTF-16, 'R', status 0, 4 bytes returned, 0x5A.
    EXPECT_EQ(lines[1]["result"], 8 * (22 + 'R' + 0 + 4 + 0x5A));
}

// A trapped port access keeps the flags as an in/out does: the carry, parity, adjust, zero,
// sign, direction and overflow flags set before it are there after it, and so are the same
// flags clear. A patched site ends its function, and its thunk keeps what the i386 calling
// convention asks of a call: the direction flag clear after it, whatever it was before; so does
// a whole port function's thunk after its first access (the probe holds std, so the thunks clear
// the flag).
TEST(HostedLibrary, APortAccessLeavesTheFlagsAsItsWayPromises) {
    SKIP_WITHOUT_PROBE();
    constexpr uint32_t kFlags = 0xCD5;  // OF DF SF ZF AF PF CF
    constexpr uint32_t kDirection = 0x400;
    for (const uint32_t function : {kFlagsAcrossPort, kFlagsAcrossWholeFunction})
        for (const bool trapped : {true, false}) {
            SCOPED_TRACE(std::string(trapped ? "trapped" : "patched") +
                         (function == kFlagsAcrossPort ? ", a site" : ", a whole function"));
            setenv("RUZIRU_PORT_TRAP_ONLY", trapped ? "1" : "0", 1);
            const std::string call = "call " + std::to_string(function) + " ";
            auto run = RunTool({"--library", RUZIRU_TRAP_PROBE, "--json", "script"},
                               call + std::to_string(kFlags) + "\n" + call + "0\n" + call +
                                   std::to_string(kFlags) + "\n");
            unsetenv("RUZIRU_PORT_TRAP_ONLY");
            ASSERT_EQ(run.status, 0) << run.err;
            auto lines = run.Lines();
            ASSERT_EQ(lines.size(), 3u);
            // A whole function's first access is still the trap's: its entry is patched then.
            const size_t first_patched = function == kFlagsAcrossPort ? 0 : 1;
            for (size_t i = 0; i < 3; ++i) {
                const auto after = static_cast<uint32_t>(lines[i]["result"].get<int32_t>());
                if (trapped || i < first_patched)
                    EXPECT_EQ(after & kFlags, i == 1 ? 0 : kFlags) << "call " << i + 1;
                else
                    EXPECT_EQ(after & kDirection, 0u) << "call " << i + 1;
            }
        }
}

// A whole port function's thunk keeps ECX, which the function itself never touches: its first
// call is the trap's, the later ones the thunk's, and each gives back what its caller held.
TEST(HostedLibrary, AWholePortFunctionKeepsItsCallersEcx) {
    SKIP_WITHOUT_PROBE();
    const std::string call = "call " + std::to_string(kEcxAcrossWholeFunction) + " ";
    for (const char* trap_only : {"1", "0"}) {
        SCOPED_TRACE(std::string("RUZIRU_PORT_TRAP_ONLY=") + trap_only);
        setenv("RUZIRU_PORT_TRAP_ONLY", trap_only, 1);
        auto run = RunTool({"--library", RUZIRU_TRAP_PROBE, "--json", "script"},
                           call + "0x12345678\n" + call + "0x0BADCAFE\n" + call + "0x7EEDF00D\n");
        unsetenv("RUZIRU_PORT_TRAP_ONLY");
        ASSERT_EQ(run.status, 0) << run.err;
        auto lines = run.Lines();
        ASSERT_EQ(lines.size(), 3u);
        const uint32_t kHeld[] = {0x12345678, 0x0BADCAFE, 0x7EEDF00D};
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(static_cast<uint32_t>(lines[i]["result"].get<int32_t>()), kHeld[i])
                << "call " << i + 1;
    }
}

// A port site whose jump over its `in` lands on the `ret` a patch would cover stays with the
// trap: the read and the jump past it give the same answers patched and trapped.
TEST(HostedLibrary, ASiteABranchLandsInsideIsNotPatched) {
    SKIP_WITHOUT_PROBE();
    const std::string call = "call " + std::to_string(kBranchIntoSite) + " ";
    const std::string script = "call 0x106 0x000503C4\n" + call + "0x3C4\n" + call + "0\n" + call +
                               "0x3C4\n" + call + "0\n";
    for (const char* trap_only : {"1", "0"}) {
        SCOPED_TRACE(std::string("RUZIRU_PORT_TRAP_ONLY=") + trap_only);
        setenv("RUZIRU_PORT_TRAP_ONLY", trap_only, 1);
        auto run = RunTool({"--library", RUZIRU_TRAP_PROBE, "--json", "script"}, script);
        unsetenv("RUZIRU_PORT_TRAP_ONLY");
        ASSERT_EQ(run.status, 0) << run.err;
        auto lines = run.Lines();
        ASSERT_EQ(lines.size(), 5u);
        for (size_t i = 1; i < 5; ++i)
            EXPECT_EQ(static_cast<uint32_t>(lines[i]["result"].get<int32_t>()),
                      i % 2 == 1 ? 0x12345605u : 0x12345600u)
                << "call " << i + 1;
    }
}

// A RUZIRU2 that breaks the engine's calling convention ends the tool with what it broke; the
// script's later lines do not run. Endless recursion is a fault like any other, reported from
// the trap's own stack.
TEST(HostedLibrary, ABrokenCallingConventionIsReported) {
    SKIP_WITHOUT_PROBE();
    struct Case {
        uint32_t function;
        const char* message;
    };
    const Case cases[] = {
        {0x400, "RUZIRU2 returned with the stack 16 bytes off (not __stdcall?)"},
        {0x401, "RUZIRU2 returned with the stack 4 bytes off (not __stdcall?)"},
        {0x402, "RUZIRU2 returned with EBP changed (a register the callee must keep)"},
        {0x403, "RUZIRU2 returned with the direction flag set"},
        {0x404, "RUZIRU2 returned with GS changed from "},
        {0x406,
         "the stack ran out: RUZIRU2 needs more than its 12288 bytes (a recursion "
         "without end?)"},
        {kWritesAboveItsStack,
         "(SIGSEGV, a write above the top of RUZIRU2's stack, into its caller's frame)"},
        {0x408, "the library faulted at offset "},  // with GS cleared first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        auto run = RunTool({"--library", RUZIRU_TRAP_PROBE, "--json", "script"},
                           "call " + std::to_string(c.function) + " 0\ncall 0x106 0x000503C4\n");
        ExpectOneErrorLine(run, c.message);
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
}

// RUZIRU2 runs on a stack of a kernel thread's size; each call's line says how deep it went
// (its arguments and return address included), and a frame larger than the stack ends the
// command with the stack's size.
TEST(HostedLibrary, EachCallSaysHowMuchOfItsOwnStackItUsed) {
    SKIP_WITHOUT_PROBE();
    const std::string script = "call " + std::to_string(kFrameOf10000Bytes) + " 0\ncall 0 0\n";
    auto run = RunTool({"--library", RUZIRU_TRAP_PROBE, "--json", "script"}, script);
    ASSERT_EQ(run.status, 0) << run.err;
    auto lines = run.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["dll_stack_bytes"], 10000 + 4 + 16);
    EXPECT_GT(lines[1]["dll_stack_bytes"], 4 + 16) << "a C function's frame under RUZIRU2's";
    EXPECT_LT(lines[1]["dll_stack_bytes"], 256);
    EXPECT_FALSE(RunTool({"--json", "call", "0", "0"}).Lines().at(0).contains("dll_stack_bytes"))
        << "the built-in library runs on the tool's own stack";

    auto small = RunTool(
        {"--library", RUZIRU_TRAP_PROBE, "--library-stack", "8K", "--json", "script"}, script);
    ExpectOneErrorLine(small, "the stack ran out: RUZIRU2 needs more than its 8192 bytes");
    EXPECT_TRUE(small.out.empty()) << small.out;
    auto large = RunTool(
        {"--library", RUZIRU_TRAP_PROBE, "--library-stack", "16K", "--json", "script"}, script);
    EXPECT_EQ(large.status, 0) << large.err;
}

TEST(HostedLibrary, TheStackSizeIsAMultipleOf4KFrom4KTo1M) {
    SKIP_WITHOUT_PROBE();
    for (const char* size : {"0", "4095", "6K", "2M", "1025K", "-4K"}) {
        SCOPED_TRACE(size);
        tool_support::ExpectUsageError(
            RunTool({"--library", RUZIRU_TRAP_PROBE, "--library-stack", size, "call", "0", "0"}),
            "--library-stack");
    }
    tool_support::ExpectUsageError(RunTool({"--library-stack", "12K", "call", "0", "0"}),
                                   "--library-stack: only with --library");
    for (const char* size : {"4K", "4096", "1M"})
        EXPECT_EQ(
            RunTool({"--library", RUZIRU_TRAP_PROBE, "--library-stack", size, "call", "0", "0"})
                .status,
            0)
            << size;
}

// A service writes only where the DLL may write (its writable sections, its stack): a
// conversion that would run far past the stack buffer it names, and a state read into the
// DLL's constants, end the command with what was asked; nothing of the tool's is written.
TEST(HostedLibrary, AServiceAskedToWriteWhereTheDllMayNotIsRefused) {
    SKIP_WITHOUT_PROBE();
    struct Case {
        uint32_t function;
        const char* message;
    };
    const Case cases[] = {
        {kOversizedConversion,
         "RUZIRU2 passed EngMultiByteToUnicodeN an output of 2147483646 bytes at "},
        {kStateIntoConstant, "RUZIRU2 passed EngDeviceIoControl an output of 4 bytes at "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        auto run = RunTool({"--library", RUZIRU_TRAP_PROBE, "--json", "script"},
                           "call " + std::to_string(c.function) + " " + kDevice + "\ncall 0 0\n");
        ExpectOneErrorLine(run, c.message);
        EXPECT_NE(run.err.find("which is not memory the DLL may write"), std::string::npos)
            << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
}

// A service entered with the direction flag set runs as with it clear: the 64-byte settings
// write lands in the store, byte for byte.
TEST(HostedLibrary, AServiceClearsTheDirectionFlag) {
    SKIP_WITHOUT_PROBE();
    ScratchDir dir;
    auto run =
        RunTool({"--library", RUZIRU_TRAP_PROBE, "--registry", (dir / "s.reg").string(), "--json",
                 "script"},
                "call " + std::to_string(kWriteValueDirectionSet) + " " + kDevice + "\nregistry\n");
    ASSERT_EQ(run.status, 0) << run.err;
    auto lines = run.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["result"], 0);
    std::vector<int> bytes(64);
    for (int i = 0; i < 64; ++i)
        bytes[static_cast<size_t>(i)] = i;
    EXPECT_EQ(lines[1]["values"]["ProbeValue"], bytes);
}

// A DLL that answers a count of modes no adapter has (2,000,000) is refused with the count; the
// tool sizes nothing by it.
TEST(HostedLibrary, AModeCountBeyondTheBoundIsRefused) {
    SKIP_WITHOUT_PROBE();
    for (const char* command : {"modes", "demo"}) {
        SCOPED_TRACE(command);
        auto run = RunTool({"--library", RUZIRU_TRAP_PROBE, "--json", command});
        ExpectOneErrorLine(run, "EnumerateModes reports 2000000 modes, more than the ");
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
}

// A DLL that leaves the x87 stack full leaves the tool's own floating point as it was: the GTF
// after it is the GTF without it.
TEST(HostedLibrary, TheX87StateADllLeavesIsReset) {
    SKIP_WITHOUT_PROBE();
    const std::string gtf = "gtf 1600 1200 85\n";
    auto clean = RunTool({"--library", RUZIRU_TRAP_PROBE, "--json", "script"}, gtf);
    auto after =
        RunTool({"--library", RUZIRU_TRAP_PROBE, "--json", "script"}, "call 0x405 0\n" + gtf);
    ASSERT_EQ(clean.status, 0) << clean.err;
    ASSERT_EQ(after.status, 0) << after.err;
    auto lines = after.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].dump(), clean.Lines().at(0).dump());
}

// A call that never returns is ended after its time, with where it was; the library still
// answers after it.
TEST(HostedLibrary, ACallThatNeverReturnsIsEnded) {
    SKIP_WITHOUT_PROBE();
    board::Board board;
    board::Board::Attachment attachment(board);
    auto dll = loader::HostedLibrary::Load(RUZIRU_TRAP_PROBE);
    dll->set_call_limit_ms(200);
    for (uint32_t function : {0x407u, 0x409u}) {  // the second clears GS first
        SCOPED_TRACE(function);
        try {
            dll->Call(nullptr, function, 0, nullptr);
            ADD_FAILURE() << "the endless call returned";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("RUZIRU2 did not return within 200 ms of its own "
                                                 "work"),
                      std::string::npos)
                << e.what();
        }
        EXPECT_EQ(dll->Call(nullptr, 0, 0, nullptr), 228);
    }
}

// The tool under a call limit of 300 ms (RUZIRU_CALL_LIMIT_MS), bounded itself at 20 s.
tool_support::ToolRun RunUnderLimit(const std::vector<std::string>& args,
                                    const std::string& script) {
    testing_support::SubprocessOptions options;
    options.stdin_text = script;
    options.time_limit = std::chrono::seconds(20);
    setenv("RUZIRU_CALL_LIMIT_MS", "300", 1);
    auto run = RunTool(args, options);
    unsetenv("RUZIRU_CALL_LIMIT_MS");
    return run;
}

// A call without end is ended by the watchdog, whatever it did to its thread's signals: a busy
// loop by its own work, a DLL that waits in a system call by the time without a port access; a
// DLL that blocked or ignored SIGALRM by ending the process, with the error and exit 2; what the
// lines before printed stays printed, and no line after runs.
TEST(HostedLibrary, ACallWithoutEndIsEndedWhateverItDoesToItsSignals) {
    SKIP_WITHOUT_PROBE();
    struct Case {
        uint32_t function;
        const char* message;
    };
    const Case cases[] = {
        {kEndlessLoop, "line 2: " RUZIRU_TRAP_PROBE
                       ": RUZIRU2 did not return within 300 ms of its own work (a loop without "
                       "end?), at offset "},
        {kPausesForEver,
         "RUZIRU2 did not return within 300 ms, in which it made no port access "
         "and called no service"},
        {kLoopWithTheAlarmBlocked,
         "error: " RUZIRU_TRAP_PROBE ": RUZIRU2 did not return within 300 ms of its own work (a "
         "loop without end?), and its thread does not take the signal that ends the call"},
        {kLoopWithTheAlarmIgnored, "and its thread does not take the signal that ends the call"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        const auto start = std::chrono::steady_clock::now();
        auto run = RunUnderLimit({"--library", RUZIRU_TRAP_PROBE, "--json", "script"},
                                 "call 0 0\ncall " + std::to_string(c.function) + " 0\ncall 0 0\n");
        ExpectOneErrorLine(run, c.message);
        EXPECT_EQ(run.Lines().size(), 1u) << run.out;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    }
}

// A SIGALRM that another process sends is not the limit: the call runs on to its own.
TEST(HostedLibrary, AnAlarmFromAnotherProcessIsNotTheLimit) {
    SKIP_WITHOUT_PROBE();
    const std::string command = tool_support::Quoted(RUZIRU_TOOL_PATH) + " --library " +
                                tool_support::Quoted(RUZIRU_TRAP_PROBE) + " call " +
                                std::to_string(kEndlessLoop) +
                                " 0 & sleep 0.3; kill -ALRM $!; wait $!";
    const auto start = std::chrono::steady_clock::now();
    setenv("RUZIRU_CALL_LIMIT_MS", "1500", 1);
    testing_support::SubprocessOptions options;
    options.time_limit = std::chrono::seconds(20);
    const auto run = testing_support::RunSubprocess({"/bin/sh", "-c", command}, options);
    unsetenv("RUZIRU_CALL_LIMIT_MS");
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("RUZIRU2 did not return within 1500 ms of its own work"),
              std::string::npos)
        << run.err;
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1400));
}

// A fault that is not a port access ends the tool with the offset of the faulting instruction
// in the image, whatever the kind of fault; the script's later lines do not run.
TEST(HostedLibrary, FaultsInTheImageNameTheirOffset) {
    SKIP_WITHOUT_PROBE();
    const loader::PeImage probe = loader::PeImage::Read(RUZIRU_TRAP_PROBE);
    struct Fault {
        const char* site;
        uint32_t into_site;  // bytes from the label to the faulting instruction
        const char* signal;
    };
    const Fault faults[] = {{"FaultRead", 0, "SIGSEGV"},
                            {"FaultInvalid", 0, "SIGILL"},
                            {"FaultPrivileged", 0, "SIGSEGV"},
                            {"FaultDivide", 2, "SIGFPE"},
                            {"FaultBreakpoint", 0, "SIGTRAP"}};
    for (uint32_t i = 0; i < std::size(faults); ++i) {
        SCOPED_TRACE(faults[i].site);
        const loader::PeExport* site = probe.FindExport(faults[i].site);
        ASSERT_NE(site, nullptr);
        char offset[32];
        std::snprintf(offset, sizeof offset, "offset %#x ", site->rva + faults[i].into_site);
        auto run = RunTool({"--library", RUZIRU_TRAP_PROBE, "--json", "script"},
                           "call 0x106 0x000503C4\ncall " + std::to_string(kFaults + i) +
                               " 0\ncall 0x106 0x000503C4\n");
        ExpectOneErrorLine(run, offset);
        EXPECT_NE(run.err.find(faults[i].signal), std::string::npos) << run.err;
        EXPECT_EQ(run.Lines().size(), 1u) << run.out;
    }
}

// Files the loader refuses before anything runs: the error names the reason, and the board was
// never built (its trace file is not even created).
TEST(HostedLibrary, FilesThatAreNoSuchImageAreRefused) {
    SKIP_WITHOUT_PROBE();
    const std::string good = ReadFile(RUZIRU_TRAP_PROBE);
    constexpr uint32_t kMachine = 4, kCharacteristics = 22;  // from the PE signature
    uint16_t characteristics;
    {
        uint32_t pe;
        std::memcpy(&pe, good.data() + 0x3C, 4);
        std::memcpy(&characteristics, good.data() + pe + kCharacteristics, 2);
    }
    struct Case {
        const char* name;
        std::string file;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", "", "no MZ header"},
        {"cut in the headers", good.substr(0, 0x90), "truncated"},
        {"cut in a section", good.substr(0, good.size() / 2), "truncated"},
        {"for x86-64", WithHeaderWord(good, kMachine, 0x8664), "machine 0x8664"},
        {"not a DLL", WithHeaderWord(good, kCharacteristics, characteristics & ~0x2000), "DLL"},
        {"relocations stripped", WithHeaderWord(good, kCharacteristics, characteristics | 1),
         "relocations"},
        {"another service", Patched(good, "EngDeviceIoControl", "EngDeviceIoControX"),
         "'EngDeviceIoControX' from win32k.sys, which the loader does not provide"},
        {"another module", Patched(good, "win32k.sys", "ntoskrnl.e"),
         "from ntoskrnl.e, which the loader does not provide"},
        {"no entry", Patched(good, "RUZIRU2", "RUZIRU3"), "no RUZIRU2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        WriteFile(dir / "bad.dll", c.file);
        auto run = RunTool({"--library", (dir / "bad.dll").string(), "--trace",
                            (dir / "trace").string(), "--json", "call", "0", "0"});
        ExpectOneErrorLine(run, c.reason);
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_FALSE(std::filesystem::exists(dir / "trace"));
    }
}

// A DLL that asks for more context than a display driver would allocate is refused before
// anything else runs (the probe's GetContextSize, mov eax,228, made 65537, or 2^31, which as a
// signed number is below any record).
TEST(HostedLibrary, AContextLargerThanADriverAllocatesIsRefused) {
    SKIP_WITHOUT_PROBE();
    struct Case {
        std::string mov_eax;
        const char* bytes;  // as the message says them: unsigned
    };
    const Case cases[] = {{std::string("\xB8\x01\x00\x01\x00", 5), "65537"},
                          {std::string("\xB8\x00\x00\x00\x80", 5), "2147483648"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        ScratchDir dir;
        WriteFile(dir / "large.dll", Patched(ReadFile(RUZIRU_TRAP_PROBE),
                                             std::string("\xB8\xE4\x00\x00\x00", 5), c.mov_eax));
        auto run = RunTool({"--library", (dir / "large.dll").string(), "--json", "call", "0", "0"});
        ExpectOneErrorLine(run, std::string("RUZIRU2 asks for a context of ") + c.bytes +
                                    " bytes, more than the 64 KiB a display driver allocates");
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
}

// The 64-bit build cannot run the image's code: the option itself is refused.
TEST(HostedLibrary, OnlyTheI386BuildTakesTheOption) {
    if (RUZIRU_32BIT) GTEST_SKIP() << "the i386 build hosts the DLL";
    auto run = RunTool({"--library", "ruziru.dll", "call", "0", "0"});
    ExpectOneErrorLine(run, "only the i386 build");
    EXPECT_TRUE(run.out.empty());
}

}  // namespace
