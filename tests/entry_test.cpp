// The exported entry's dispatch and the setup calls: functions 0 to 4 and the results the
// entry itself produces.
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "fixture.h"
#include "props/tuning_items.h"

namespace {

using testing_support::BoardTest;

// ---- the first call --------------------------------------------------------------------------

struct FirstCall {
    // One number tried as a process's first call, and what came of it. Both results mean something
    // only when ran is true; it stays false if the pipe, the fork or the child failed.
    uint32_t function;
    int32_t result;
    int32_t size_after;  // function 0 right after it: the table was filled
    bool ran;
};

// Each case runs in a child forked while the process has not called the entry yet, so that
// its call is the very first one and meets an empty function table.
std::vector<FirstCall> RunFirstCalls() {
    std::vector<FirstCall> calls;
    // The order must match the expected results in EntryFirstCallTest, which are paired with these
    // by index.
    for (uint32_t function : {9u, 0x2000u, 0x1000u, 11u}) {
        FirstCall call{function, 0, 0, false};
        int fds[2];
        if (pipe(fds) != 0) {
            // The entry is kept even without a pipe, so that the later ones hold their places and
            // the test reports this one as not run.
            calls.push_back(call);
            continue;
        }
        pid_t child = fork();
        if (child == 0) {
            TimingContext context{};
            // A braced list is evaluated from left to right, so the number under test really is
            // the first call and function 0 follows it.
            int32_t results[2] = {RUZIRU2(&context, function, 0, nullptr),
                                  RUZIRU2(nullptr, RuziruGetContextSize, 0, nullptr)};
            ssize_t written = write(fds[1], results, sizeof(results));
            // _exit leaves without running exit handlers or flushing buffers inherited from the
            // parent, so the child cannot repeat the test program's own output or cleanup.
            _exit(written == sizeof(results) ? 0 : 1);
        }
        // The parent's copy of the write end must be closed before the read; otherwise a child
        // that died without writing would leave the read waiting for ever.
        close(fds[1]);
        int32_t results[2] = {0, 0};
        ssize_t got = child > 0 ? read(fds[0], results, sizeof(results)) : 0;
        close(fds[0]);
        int status = 0;
        // The test for a real child matters here: after a failed fork the value is -1, which
        // waitpid takes as any child.
        if (child > 0) waitpid(child, &status, 0);
        call.ran = got == sizeof(results) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        call.result = results[0];
        call.size_after = results[1];
        calls.push_back(call);
    }
    return calls;
}

// Made before the first test runs, and only in a process that runs the first-call test: every
// other test process (under ASan each fork costs the parent a copy of its page tables and a
// fault on every page it writes after) starts without them.
std::vector<FirstCall> g_first_calls;

// GoogleTest runs an environment's SetUp after the filter is applied and before the first test,
// which is the moment needed: the tests to run are known and none has called the entry yet.
class FirstCallsBeforeAnyTest : public ::testing::Environment {
  public:
    void SetUp() override {
        const ::testing::UnitTest& tests = *::testing::UnitTest::GetInstance();
        for (int i = 0; i < tests.total_test_suite_count(); ++i) {
            const ::testing::TestSuite& suite = *tests.GetTestSuite(i);
            // The name must stay equal to the suite's below. If it differs, no calls are made and
            // the test fails on the size of an empty list.
            if (std::string_view(suite.name()) == "EntryFirstCallTest" &&
                suite.test_to_run_count() > 0)
                g_first_calls = RunFirstCalls();
        }
    }
};

// Registered while globals are initialised, before the tests start. GoogleTest takes ownership of
// the object, so it is not deleted here.
const ::testing::Environment* const kFirstCallsEnvironment =
    ::testing::AddGlobalTestEnvironment(new FirstCallsBeforeAnyTest);

TEST(EntryFirstCallTest, FillsTheTableWhateverTheNumber) {
    const int32_t expected[] = {RuziruFailed, RuziruNotSupported, RuziruNotSupported,
                                RuziruNotSupported};
    ASSERT_EQ(g_first_calls.size(), std::size(expected));
    for (size_t i = 0; i < g_first_calls.size(); ++i) {
        SCOPED_TRACE(g_first_calls[i].function);
        ASSERT_TRUE(g_first_calls[i].ran);
        EXPECT_EQ(g_first_calls[i].result, expected[i]);
        // Function 0 answers with the record size after a refused number too, so the table is
        // filled before the number is judged.
        EXPECT_EQ(g_first_calls[i].size_after, static_cast<int32_t>(sizeof(TimingContext)));
    }
}

// ---- dispatch ------------------------------------------------------------------------------

// A page that faults on any access: a call that must not touch its buffer gets this one.
class UntouchableBuffer {
  public:
    // With PROT_NONE the page has a valid, non-null address but can be neither read nor written. A
    // null pointer would not do, as many calls refuse it before they would touch a buffer.
    UntouchableBuffer() {
        page_ = mmap(nullptr, kBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    }
    ~UntouchableBuffer() {
        if (page_ != MAP_FAILED) munmap(page_, kBytes);
    }
    // A failed mapping is turned into null, which the tests assert against before they pass the
    // pointer on.
    void* get() const { return page_ != MAP_FAILED ? page_ : nullptr; }

  private:
    static constexpr size_t kBytes = 4096;
    void* page_;
};

class EntryTest : public BoardTest {};

// Covers 9, which fails instead of being unsupported, and numbers at and around the edges of the
// ranges. 0x1000 is the first extended number the interface description gives, and 0x1003 is one
// past its last, 0x1002.
TEST_F(EntryTest, NumbersWithoutACallGiveTheEntrysOwnResults) {
    MakeInitialised();
    UntouchableBuffer untouchable;
    ASSERT_NE(untouchable.get(), nullptr);
    struct Case {
        uint32_t function;
        int32_t expected;
    };
    // clang-format off
    const Case cases[] = {
        {9,          RuziruFailed},
        {11,         RuziruNotSupported},
        {0x0FFF,     RuziruNotSupported},
        {0x1000,     RuziruNotSupported},
        {0x1003,     RuziruNotSupported},
        {0x2000,     RuziruNotSupported},
        {0xFFFFFFFF, RuziruNotSupported},
    };
    // clang-format on
    const TimingContext before = context_;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        EXPECT_EQ(Call(c.function, 0, untouchable.get()), c.expected);
    }
    EXPECT_EQ(std::memcmp(&before, &context_, sizeof(TimingContext)), 0);
    // Function 0 needs neither a context nor a buffer: it answers with a null context and leaves
    // the page alone.
    EXPECT_EQ(testing_support::CallLibrary(nullptr, RuziruGetContextSize, 0, untouchable.get()),
              static_cast<int32_t>(sizeof(TimingContext)));
}

TEST_F(EntryTest, PropertyNumbersAboveTwentyHaveNoHandler) {
    MakeInitialised();
    uint8_t input[32] = {};
    uint8_t output[32] = {};
    PropertyRequest request{input, output, sizeof(output)};
    // The first number past the last handler, one far above it, and the largest, which would pass
    // a signed comparison as -1.
    for (uint32_t number : {21u, 0x100u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(Call(RuziruPropertyCall, number, &request), ResultNotAvailable);
    }
}

TEST_F(EntryTest, UntaggedContextIsRefusedUntouched) {
    MakeBoard();
    UntouchableBuffer untouchable;
    ASSERT_NE(untouchable.get(), nullptr);
    // The fill leaves something other than the tag in Magic, so this stands for a record that was
    // not set up. Each call must be refused on that alone, before it reads the buffer, changes the
    // record or asks the miniport anything.
    std::memset(&context_, 0x5A, sizeof(context_));
    const TimingContext before = context_;
    for (uint32_t function = RuziruGetAdapterInfo; function <= RuziruEnumerateModes; ++function) {
        SCOPED_TRACE(function);
        EXPECT_EQ(Call(function, 800, untouchable.get()), RuziruFailed);
        EXPECT_EQ(testing_support::CallLibrary(nullptr, function, 800, untouchable.get()),
                  RuziruFailed);
    }
    EXPECT_EQ(std::memcmp(&before, &context_, sizeof(TimingContext)), 0);
    EXPECT_TRUE(board().miniport().requests().empty());
}

// ---- setup calls -----------------------------------------------------------------------------

TEST_F(EntryTest, InitialiseClearsTagsAndFillsTheRecord) {
    board::BoardOptions options;
    options.memory_size = 16u << 20;
    MakeBoard(options);
    // A non-zero fill means that each zero checked below was written by Initialise and not simply
    // left over.
    std::memset(&context_, 0xA5, sizeof(context_));
    ASSERT_EQ(Initialise(), RuziruInitialised);

    const TimingContext& c = context_;
    EXPECT_EQ(c.ContextSize, sizeof(TimingContext));
    EXPECT_EQ(c.Magic, RUZIRU_CONTEXT_MAGIC);
    EXPECT_EQ(c.CurrentModeIndex, RUZIRU_MODE_NONE);
    EXPECT_EQ(c.InitWord0, 0x11u);
    EXPECT_EQ(c.InitWord1, 0x22u);
    EXPECT_EQ(c.MiniportHandle, board::Board::kMiniportHandle);
    EXPECT_EQ(c.InitWord3, 0x33u);
    // The first word is the record's own size, 9 words of 4 bytes = 36, and the third is the
    // board's memory size in bytes.
    const uint32_t info[9] = {36, 1, 16u << 20, 56, 1, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&c.AdapterInfo, info, sizeof(info)), 0);
    EXPECT_EQ(c.DisplayFlags & ~(RUZIRU_DISPLAY_MONITOR | RUZIRU_DISPLAY_TV_ENCODER), 0u);
    EXPECT_LE(c.MemoryTypeFlag, 1u);
    // The tuning table has to agree with the memory type found, whichever it is, so the test
    // accepts either pair but no mix.
    EXPECT_EQ(testing_support::BuiltInTuningTable(c.TuningItems),
              c.MemoryTypeFlag != 0 ? ruziru::SecondTuningTable : ruziru::FirstTuningTable);
    EXPECT_EQ(c.ReservedLines, 0u);
    EXPECT_EQ(c.ReservedBytes, 0u);
    EXPECT_EQ(c.HorizontalLimit, 0u);
    EXPECT_EQ(c.Reserved1[0] | c.Reserved1[1] | c.Reserved2 | c.Reserved3, 0u);
    EXPECT_EQ(c.MemoryTimingRows, nullptr);
    EXPECT_EQ(c.MemoryTimingCount, 0u);
    EXPECT_EQ(c.TvOverrideActive, 0u);
    EXPECT_EQ(c.CurrentRequest.Width | c.CurrentTiming.HTotal | c.CurrentTiming.PixelClock, 0u);
}

// With the stored value gone, the reported size is 8388608 bytes, or 8 << 20. The name is still
// the first thing asked of the miniport.
TEST_F(EntryTest, InitialiseTakesTheMemorySizeFromTheStore) {
    MakeBoard();
    board().miniport().store().erase("HardwareInformation.MemorySize");
    ASSERT_EQ(Initialise(), RuziruInitialised);
    AdapterInfoRecord record{{36}};
    EXPECT_EQ(Call(RuziruGetAdapterInfo, 0, &record), RuziruDone);
    EXPECT_EQ(record.Words[2], 8388608u);
    EXPECT_SAME_SEQUENCE(board().miniport().requests().front().name,
                         u"HardwareInformation.MemorySize");
}

TEST_F(EntryTest, InitialiseWithoutARecordWritesNothing) {
    MakeBoard();
    std::memset(&context_, 0xA5, sizeof(context_));
    // The refusal must come before the record is cleared or tagged. A half-done call would either
    // wipe a working context or leave one that later calls accept.
    const TimingContext before = context_;
    EXPECT_EQ(Call(RuziruInitialise, 0, nullptr), RuziruFailed);
    EXPECT_EQ(std::memcmp(&before, &context_, sizeof(TimingContext)), 0) << "left untagged";
    EXPECT_TRUE(board().miniport().requests().empty());
    EXPECT_EQ(board().port_accesses(), 0u);
    // The untagged record is refused by the calls that follow, not taken for a set-up one.
    EXPECT_EQ(Call(RuziruReapplyMode, 0, nullptr), RuziruFailed);
    AdapterInfoRecord record{{36}};
    EXPECT_EQ(Call(RuziruGetAdapterInfo, 0, &record), RuziruFailed);

    // A context set up before keeps what it had: the refused call changed nothing.
    ASSERT_EQ(Initialise(), RuziruInitialised);
    const TimingContext initialised = context_;
    EXPECT_EQ(Call(RuziruInitialise, 0, nullptr), RuziruFailed);
    EXPECT_EQ(std::memcmp(&initialised, &context_, sizeof(TimingContext)), 0);

    // A missing record cannot be set up either: refused, not written through.
    InitRecord init{0, 0, board::Board::kMiniportHandle, 0};
    EXPECT_EQ(testing_support::CallLibrary(nullptr, RuziruInitialise, 0, &init), RuziruFailed);
}

// Fields are set both through a call and by hand, and a second Initialise must undo them all. The
// mode index returns to RUZIRU_MODE_NONE, not to the 3 left in it.
TEST_F(EntryTest, InitialiseAgainStartsFromAClearedRecord) {
    MakeInitialised();
    ReservationRecord reservation{16, 65536};
    ASSERT_EQ(Call(RuziruSetMemoryReservation, 0, &reservation), RuziruDone);
    context_.HorizontalLimit = 70;
    context_.TvOverrideActive = 1;
    context_.CurrentModeIndex = 3;
    ASSERT_EQ(Initialise(), RuziruInitialised);
    EXPECT_EQ(context_.ReservedLines, 0u);
    EXPECT_EQ(context_.ReservedBytes, 0u);
    EXPECT_EQ(context_.HorizontalLimit, 0u);
    EXPECT_EQ(context_.TvOverrideActive, 0u);
    EXPECT_EQ(context_.CurrentModeIndex, RUZIRU_MODE_NONE);
}

// Word 0 selects how much is filled, in two steps: below 6 nothing, from 6 words 1 to 4, from 14
// all eight. It is not an exact byte count, since 6 already fills up to byte 20, so the caller
// must provide the whole record whatever it asks for.
TEST_F(EntryTest, GetAdapterInfoFillsAsMuchAsWordZeroAsks) {
    board::BoardOptions options;
    options.memory_size = 4u << 20;
    MakeInitialised(options);
    constexpr uint32_t kUntouched = 0xCDCDCDCD;
    const uint32_t u = kUntouched;
    struct Case {
        uint32_t word0;
        uint32_t words[8];
    };
    // clang-format off
    const Case cases[] = {
        {0,          {u, u, u, u, u, u, u, u}},
        {5,          {u, u, u, u, u, u, u, u}},
        {6,          {1, 4u << 20, 56, 1, u, u, u, u}},
        {13,         {1, 4u << 20, 56, 1, u, u, u, u}},
        {14,         {1, 4u << 20, 56, 1, 0, 0, 0, 0}},
        {36,         {1, 4u << 20, 56, 1, 0, 0, 0, 0}},
        {0xFFFFFFFF, {1, 4u << 20, 56, 1, 0, 0, 0, 0}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word0);
        AdapterInfoRecord record;
        // Word 0 is input only and must come back unchanged; the other words hold a marker that
        // shows which of them were written.
        record.Words[0] = c.word0;
        for (int i = 1; i < 9; ++i)
            record.Words[i] = kUntouched;
        EXPECT_EQ(Call(RuziruGetAdapterInfo, 0, &record), RuziruDone);
        EXPECT_EQ(record.Words[0], c.word0);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(record.Words[i + 1], c.words[i]) << "word " << i + 1;
    }
}

TEST_F(EntryTest, ReservationAndDescriptionAreRecordedAndWritten) {
    MakeInitialised();
    ReservationRecord reservation{16, 65536};
    // The second argument is 7 here and plays no part in the result.
    EXPECT_EQ(Call(RuziruSetMemoryReservation, 7, &reservation), RuziruDone);
    EXPECT_EQ(context_.ReservedLines, 16u);
    EXPECT_EQ(context_.ReservedBytes, 65536u);

    InterfaceDescription description;
    std::memset(&description, 0xCD, sizeof(description));
    EXPECT_EQ(Call(RuziruDescribeInterface, 0, &description), RuziruDone);
    // The signature is compared as four bytes in memory order, without the string's terminator.
    EXPECT_EQ(std::memcmp(&description.Signature, "VOVU", 4), 0);
    EXPECT_EQ(description.Value512, 512u);
    EXPECT_EQ(description.InitialisedResult, 8208u);
    EXPECT_EQ(description.FirstExtended, 4096u);
    EXPECT_EQ(description.LastExtended, 4098u);
}

// The context is set up, so these failures come from the missing buffer and not from the tag
// check. The comparison afterwards shows that no call changed the record before it noticed.
TEST_F(EntryTest, SetupCallsWithoutABufferFail) {
    MakeInitialised();
    const TimingContext before = context_;
    for (uint32_t function : {RuziruGetAdapterInfo, RuziruSetMemoryReservation,
                              RuziruDescribeInterface, RuziruValidateMode, RuziruSetMode}) {
        SCOPED_TRACE(function);
        EXPECT_EQ(Call(function, 0, nullptr), RuziruFailed);
    }
    EXPECT_EQ(std::memcmp(&before, &context_, sizeof(TimingContext)), 0);
}

}  // namespace
