// The board's C interface: options read as the tool reads them, errors as results with their
// messages, one attached board at a time, the ports and the miniport callable directly, and
// the reports the same JSON as the tool's.
#include "ruziru/board.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "board/board.h"
#include "ruziru/ruziru.h"
#include "tool_support.h"

namespace {

using tool_support::RunTool;
using tool_support::ScratchDir;

// Lets a unique_ptr own a board by handing it to RuziruBoardDestroy. The null error pointer drops
// any message, and unique_ptr skips the call for a null handle.
struct BoardDeleter {
    void operator()(RuziruBoard* board) const { RuziruBoardDestroy(board, nullptr); }
};
using BoardHandle = std::unique_ptr<RuziruBoard, BoardDeleter>;

// The outcome of one creation attempt, kept together so a test can check status, handle and
// message against each other. The owning handle makes it move-only.
struct Created {
    RuziruBoardStatus status;
    BoardHandle board;
    RuziruBoardError error;
};

// Builds the pointer array the C call expects. The pointers borrow from words, so they hold only
// while words lives, which covers the call. With no words the count is 0 and data() may be null.
Created Create(const std::vector<std::string>& words) {
    std::vector<const char*> options;
    for (const std::string& word : words)
        options.push_back(word.c_str());
    Created created{RuziruBoardOk, nullptr, {}};
    RuziruBoard* board = nullptr;
    created.status = RuziruBoardCreate(options.data(), options.size(), &board, &created.error);
    // Ownership passes before the status is looked at. A refused creation is expected to leave the
    // pointer null, so the handle then stays empty.
    created.board.reset(board);
    return created;
}

// Fetches a report in two calls: the first, with no buffer, must answer too small and give the
// size, and the second fills a buffer of exactly that size.
std::string Report(RuziruBoard* board, RuziruBoardReport report) {
    size_t needed = 0;
    EXPECT_EQ(RuziruBoardReportJson(board, report, nullptr, 0, &needed, nullptr),
              RuziruBoardTooSmall);
    std::string text(needed, '\0');
    EXPECT_EQ(RuziruBoardReportJson(board, report, text.data(), text.size(), &needed, nullptr),
              RuziruBoardOk);
    // The size counts the terminating null, which the string must not keep: a two-character report
    // needs 3 bytes and is cut back to 2.
    text.resize(needed - 1);
    return text;
}

TEST(BoardCInterface, OptionsAreTheToolsAndBadOnesAreErrorsWithTheirMessage) {
    ScratchDir scratch;
    const std::string directory = scratch.path().string();
    struct Case {
        std::vector<std::string> words;
        RuziruBoardStatus status;
        // An empty fragment is found in any text, so the accepted rows check only the status and
        // the handle.
        std::string message;  // a fragment of it
    };
    // Values may follow as a separate word or after an equals sign. Repeating --number is accepted
    // while repeating --memory is refused, even across the two spellings. Decimal 300 comes back
    // in its message as 0x12c, and the last row names a directory as the settings file, which is a
    // file error and not an option error.
    const Case cases[] = {
        {{}, RuziruBoardOk, ""},
        {{"--memory", "2M", "--no-monitor", "--tv-connected", "a", "--bus-ns=500"},
         RuziruBoardOk,
         ""},
        {{"--number", "TimingGroup=0x4", "--text", "Name=x", "--number", "HiColor=16"},
         RuziruBoardOk,
         ""},
        {{"--memory", "12Q"}, RuziruBoardBadOption, "memory size: '12Q' is not bytes, nK or nM"},
        {{"--memory"}, RuziruBoardBadOption, "--memory needs a value"},
        {{"--no-monitor=yes"}, RuziruBoardBadOption, "--no-monitor takes no value"},
        {{"--memory", "2M", "--memory=4M"}, RuziruBoardBadOption, "--memory is given twice"},
        {{"--bogus"}, RuziruBoardBadOption, "'--bogus' is not a board option"},
        {{"--json"}, RuziruBoardBadOption, "'--json' is not a board option"},
        {{"2M"}, RuziruBoardBadOption, "'2M' is not a board option"},
        {{"--bus-ns", "5"}, RuziruBoardBadOption, "--bus-ns must be 10 to 100000, got 5"},
        {{"--board-state", "300"}, RuziruBoardBadOption, "--board-state: 0x12c is not a byte"},
        {{"--tv-fault", "forget:x"}, RuziruBoardBadOption, "'x' is not a number"},
        {{"--tv-connected", "C"}, RuziruBoardBadOption, "is not one of NONE, A, B or BOTH"},
        {{"--number", "=1"}, RuziruBoardBadOption, "--number: expected NAME=VALUE, got '=1'"},
        {{"--text", "\x1b[2J"}, RuziruBoardBadOption, "got '\\x1b[2J'"},
        {{"--registry", directory}, RuziruBoardFileError, directory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        const Created created = Create(c.words);
        EXPECT_EQ(created.status, c.status);
        EXPECT_EQ(created.error.Status, c.status);
        EXPECT_NE(std::string(created.error.Message).find(c.message), std::string::npos)
            << created.error.Message;
        EXPECT_EQ(created.board != nullptr, c.status == RuziruBoardOk);
    }
}

TEST(BoardCInterface, NullArgumentsAreRefusedNotFollowed) {
    RuziruBoardError error{};
    EXPECT_EQ(RuziruBoardCreate(nullptr, 0, nullptr, &error), RuziruBoardBadArgument);
    // A non-null start value, never dereferenced, so the null seen after the refused call proves
    // that the call itself cleared the output.
    RuziruBoard* board = reinterpret_cast<RuziruBoard*>(1);
    EXPECT_EQ(RuziruBoardCreate(nullptr, 2, &board, &error), RuziruBoardBadArgument);
    EXPECT_EQ(board, nullptr);
    // The null sits in the second place, and the message counts from zero, so it names option 1.
    const char* withNull[] = {"--no-tv", nullptr};
    EXPECT_EQ(RuziruBoardCreate(withNull, 2, &board, &error), RuziruBoardBadArgument);
    EXPECT_STREQ(error.Message, "option 1 is a null pointer");
    EXPECT_EQ(RuziruBoardAttach(nullptr, &error), RuziruBoardBadArgument);
    EXPECT_EQ(RuziruBoardDetach(nullptr, nullptr), RuziruBoardBadArgument);
    EXPECT_EQ(RuziruBoardReportJson(nullptr, RuziruReportHardware, nullptr, 0, nullptr, nullptr),
              RuziruBoardBadArgument);
    // Destroying null succeeds, unlike attaching or detaching null, which are bad arguments.
    EXPECT_EQ(RuziruBoardDestroy(nullptr, &error), RuziruBoardOk);
    EXPECT_EQ(RuziruBoardPortRead8(nullptr, 0x3C2), 0xFF);
    // Starts at 7 so that the 0 expected below shows the refused request wrote the count.
    uint32_t returned = 7;
    EXPECT_EQ(RuziruBoardMiniportRequest(nullptr, nullptr, RUZIRU_MINIPORT_READ_STATE, nullptr, 0,
                                         nullptr, 0, &returned),
              RUZIRU_BOARD_STATUS_INVALID_HANDLE);
    EXPECT_EQ(returned, 0u);

    Created created = Create({});
    EXPECT_EQ(RuziruBoardReportJson(created.board.get(), 9, nullptr, 0, nullptr, &error),
              RuziruBoardBadArgument);
    // Four bytes are too few for the report, and the old text must survive: a short buffer is left
    // untouched, not filled with a cut-off report.
    char small[4] = "abc";
    EXPECT_EQ(RuziruBoardReportJson(created.board.get(), RuziruReportEncoder, small, sizeof small,
                                    nullptr, &error),
              RuziruBoardTooSmall);
    EXPECT_STREQ(small, "abc");
}

TEST(BoardCInterface, OneBoardIsAttachedAtATime) {
    Created a = Create({});
    Created b = Create({"--no-tv"});
    RuziruBoardError error{};
    // A valid board that is not attached gives a state error, whereas a null one gives an argument
    // error.
    EXPECT_EQ(RuziruBoardDetach(a.board.get(), &error), RuziruBoardBadState);
    ASSERT_EQ(RuziruBoardAttach(a.board.get(), &error), RuziruBoardOk);
    // Attaching is not idempotent: even the board already attached is refused.
    EXPECT_EQ(RuziruBoardAttach(a.board.get(), &error), RuziruBoardBadState);
    EXPECT_EQ(RuziruBoardAttach(b.board.get(), &error), RuziruBoardBadState);
    EXPECT_STREQ(error.Message, "another board is attached: detach it first");
    EXPECT_EQ(RuziruBoardDetach(b.board.get(), &error), RuziruBoardBadState);
    // The refused detach of b must leave a attached.
    EXPECT_NE(board::Board::attached(), nullptr);
    // Destroying an attached board detaches it: the platform functions never reach freed memory.
    EXPECT_EQ(RuziruBoardDestroy(a.board.release(), &error), RuziruBoardOk);
    EXPECT_EQ(board::Board::attached(), nullptr);
    EXPECT_EQ(RuziruBoardAttach(b.board.get(), &error), RuziruBoardOk);
    EXPECT_EQ(RuziruBoardDetach(b.board.get(), &error), RuziruBoardOk);
    EXPECT_EQ(board::Board::attached(), nullptr);
}

TEST(BoardCInterface, PortsAndMiniportAreReachedWithoutAttaching) {
    Created created = Create({"--board-state", "0x41"});
    RuziruBoard* board = created.board.get();
    // The checks below use differences from this count, so accesses made during creation do not
    // matter.
    const uint64_t before = RuziruBoardPortAccesses(board);
    RuziruBoardPortWrite8(board, 0x3D4, 0x13);
    RuziruBoardPortWrite8(board, 0x3D5, 0x64);
    RuziruBoardPortWrite8(board, 0x3D4, 0x13);
    EXPECT_EQ(RuziruBoardPortRead8(board, 0x3D5), 0x64);
    EXPECT_EQ(RuziruBoardPortRead32(board, 0x300), 0xFFFFFFFFu);  // nothing decodes it
    // Three writes, one byte read and one 32-bit read make 5; the wide read counts once.
    EXPECT_EQ(RuziruBoardPortAccesses(board), before + 5);
    // The virtual clock advances 1000 ns per access here, so five accesses add 5000 ns.
    EXPECT_EQ(RuziruBoardVirtualNs(board), (before + 5) * 1000);

    uint32_t word = 0;
    uint32_t returned = 0;
    // The board gives its miniport handle as an integer, while the request takes a pointer, hence
    // the cast through uintptr_t.
    void* device = reinterpret_cast<void*>(uintptr_t{RuziruBoardMiniportHandle(board)});
    EXPECT_EQ(RuziruBoardMiniportRequest(board, device, RUZIRU_MINIPORT_READ_STATE, nullptr, 0,
                                         &word, sizeof word, &returned),
              0u);
    // The state byte set by --board-state comes back widened to a 32-bit word, so four bytes are
    // returned.
    EXPECT_EQ(word, 0x41u);
    EXPECT_EQ(returned, 4u);
    EXPECT_EQ(RuziruBoardMiniportRequest(board, nullptr, RUZIRU_MINIPORT_READ_STATE, nullptr, 0,
                                         &word, sizeof word, &returned),
              RUZIRU_BOARD_STATUS_INVALID_HANDLE);
    EXPECT_EQ(board::Board::attached(), nullptr);
}

// The same board options, calls and reports through the C interface and through the tool's
// script: the JSON is the same, byte for byte once parsed.
TEST(BoardCInterface, ReportsAreTheToolsJson) {
    ScratchDir scratch;
    const std::string registry = (scratch / "settings.reg").string();
    const std::vector<std::string> words = {"--memory", "4M",       "--registry",
                                            registry,   "--number", "TvBrightness=40"};
    Created created = Create(words);
    ASSERT_EQ(created.status, RuziruBoardOk) << created.error.Message;
    RuziruBoard* board = created.board.get();
    // The library calls below reach the hardware through the platform functions, which serve the
    // attached board.
    ASSERT_EQ(RuziruBoardAttach(board, nullptr), RuziruBoardOk);
    // The size query takes a null context, since its answer is needed to allocate one.
    std::vector<uint8_t> memory(
        static_cast<size_t>(RUZIRU2(nullptr, RuziruGetContextSize, 0, nullptr)));
    auto* context = reinterpret_cast<TimingContext*>(memory.data());
    InitRecord init{0, 0, RuziruBoardMiniportHandle(board), 0};
    ASSERT_EQ(RUZIRU2(context, RuziruInitialise, 0, &init), RuziruInitialised);
    // Must match the mode in the script below, 800x600x16@60, or the two sets of reports would
    // differ.
    ModeRequest request{800, 600, 16, 0, 0, 0, 60, 0};
    ASSERT_EQ(RUZIRU2(context, RuziruSetMode, 0, &request), RuziruDone);
    ASSERT_EQ(RuziruBoardDetach(board, nullptr), RuziruBoardOk);
    // The reports are read after the detach; they need the board but not its attachment.
    const std::string hardware = Report(board, RuziruReportHardware);
    const std::string monitor = Report(board, RuziruReportMonitor);
    const std::string encoder = Report(board, RuziruReportEncoder);
    const std::string settings = Report(board, RuziruReportSettings);
    EXPECT_EQ(RuziruBoardSettingsSaved(board, nullptr), RuziruBoardOk);
    created.board.reset();  // the settings file's lock goes with it

    // Removes what the first run saved, so the tool starts from the same options and not from
    // stored leftovers.
    std::remove(registry.c_str());
    std::vector<std::string> args = words;
    // --json is an option of the tool alone; board creation refuses it, so it is added only here.
    args.insert(args.end(), {"--json", "script"});
    const tool_support::ToolRun run =
        RunTool(args, "set 800x600x16@60\nhardware\nencoder\nregistry\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<nlohmann::json> lines = run.Lines();
    // Four script commands give four lines; stopping here on a mismatch keeps the indexing below
    // in range.
    ASSERT_EQ(lines.size(), 4u);
    // The tool adds a command key that the C reports lack. The line is taken by value, so erasing
    // the key leaves lines unchanged.
    auto without_command = [](nlohmann::json line) {
        line.erase("command");
        return line;
    };
    // The monitor report has no script command here; it is compared with the monitor member of the
    // set command's reply.
    EXPECT_EQ(nlohmann::json::parse(monitor), lines[0]["monitor"]);
    EXPECT_EQ(nlohmann::json::parse(hardware), without_command(lines[1]));
    EXPECT_EQ(nlohmann::json::parse(encoder), without_command(lines[2]));
    EXPECT_EQ(nlohmann::json::parse(settings), without_command(lines[3]));
}

}  // namespace
