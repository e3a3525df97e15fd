// The comparison of two machines' port traces, on small traces built by hand: what is
// aligned, what counts as a difference, and where a verdict is needed.
#include <gtest/gtest.h>

#include <initializer_list>

#include "comparison_report.h"
#include "kernel_output.h"
#include "trace_compare.h"
#include "verdicts.h"

namespace {

using ruziru_qemu::ScriptRun;
using ruziru_qemu::StepAccess;
// The machine the reports below are made for; a verdict is looked up for it when a read differs.
constexpr auto kQemu = ruziru_qemu::Machine::Qemu;

// Every access made by these helpers belongs to step 0, matching the single step-0 line that
// StepRun writes. The second field is false for a read and true for a write.
StepAccess In(uint16_t port, uint32_t value, uint8_t bits = 8) {
    return {0, false, bits, port, value};
}
StepAccess Out(uint16_t port, uint32_t value, uint8_t bits = 8) {
    return {0, true, bits, port, value};
}

// A short delay as the library makes it: the gate set, reload 0xFFFF, one unlatched reading,
// then latched readings.
std::vector<StepAccess> ShortDelay(uint8_t control, std::initializer_list<uint16_t> counts) {
    // The write to 0x61 clears bit 1 and sets bit 0, so controls 0x20 and 0x22 both write back
    // 0x21 and differ in the read alone. 0xB6 selects timer channel 2, low byte then high byte,
    // which is why the reload and each count take two accesses.
    std::vector<StepAccess> accesses = {In(0x61, control), Out(0x61, (control & ~2u) | 1),
                                        Out(0x43, 0xB6), Out(0x42, 0xFF), Out(0x42, 0xFF)};
    bool first = true;
    for (uint16_t count : counts) {
        // 0x80 latches channel 2. The first count goes without it, so one count gives a delay with
        // no latched reading at all.
        if (!first) accesses.push_back(Out(0x43, 0x80));
        first = false;
        // Low byte first: 0xFFFE is read as 0xFE, then 0xFF.
        accesses.push_back(In(0x42, count & 0xFF));
        accesses.push_back(In(0x42, count >> 8));
    }
    return accesses;
}

// Two accesses, the index write and then the data read; the order matters because the index tells
// which register the value came from.
std::vector<StepAccess> CrtcRead(uint8_t index, uint8_t value) {
    return {Out(0x3D4, index), In(0x3D5, value)};
}

// One step of accesses from pieces, under a line with the given result.
ScriptRun StepRun(std::initializer_list<std::vector<StepAccess>> pieces, int result = 0) {
    ScriptRun run;
    for (const auto& piece : pieces)
        run.accesses.insert(run.accesses.end(), piece.begin(), piece.end());
    // The result sits in the line and not in the accesses, so two runs can have the same port
    // trace and still differ in result.
    run.lines.push_back(
        "{\"step\":0,\"call\":\"SetMode\",\"function\":6,\"argument\":0,\"result\":" +
        std::to_string(result) + ",\"record\":{},\"context\":{}}");
    return run;
}

// Keys keep the order of the comparison and are not merged, so a test that compares the whole list
// also proves that nothing else differed.
std::vector<std::string> DifferingKeys(const ruziru_qemu::TraceComparison& comparison) {
    std::vector<std::string> keys;
    for (const auto& read : comparison.reads)
        if (!read.agree) keys.push_back(read.key);
    return keys;
}

TEST(TraceCompare, DelaysCompareByProtocolNotByPolls) {
    // Two polls on one machine, five on the other, at other counts: the same protocol.
    const ScriptRun ours =
        StepRun({ShortDelay(0x20, {0xFFFE, 0xFFF0, 0xFFD8}), CrtcRead(0x11, 0x0E)});
    // The last counts differ too, 0xFFD8 against 0xFFDA, but all are even and both delays start at
    // 0xFFFE.
    const ScriptRun theirs = StepRun(
        {ShortDelay(0x20, {0xFFFE, 0xFFFA, 0xFFF2, 0xFFEA, 0xFFE2, 0xFFDA}), CrtcRead(0x11, 0x0E)});
    const auto comparison = ruziru_qemu::CompareRuns(ours, theirs);
    EXPECT_TRUE(DifferingKeys(comparison).empty());
    // The three extra polls must not be taken for a path that one machine alone went down.
    EXPECT_TRUE(comparison.divergences.empty());
    // The delay, the CRTC read, and port 0x61 bit 4 over the run.
    EXPECT_EQ(comparison.reads.size(), 3u);
}

TEST(TraceCompare, ProtocolDifferencesAreNamed) {
    struct Case {
        std::vector<StepAccess> theirs;
        std::vector<std::string> keys;
    };
    // Each case changes one property of the first delay: odd counts instead of even, bit 1 set in
    // the 0x61 read, no latched reading, or bit 4 set.
    const Case cases[] = {
        {ShortDelay(0x20, {0xFFFF, 0xFFFD}), {"timer delay: count parity"}},
        {ShortDelay(0x22, {0xFFFE, 0xFFFC}), {"timer delay: 0x61 read, bits 0-3"}},
        {ShortDelay(0x20, {0xFFFE}), {"timer delay: readings"}},
        {ShortDelay(0x30, {0xFFFE, 0xFFFC}), {"port 0x61 bit 4 over the run"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.front());
        // The second delay is the same on both sides and reads 0x61 as 0x00. Bit 4 thus stays
        // clear throughout our run, while in the 0x30 case it goes from 1 to 0.
        const ScriptRun ours =
            StepRun({ShortDelay(0x20, {0xFFFE, 0xFFFC}), ShortDelay(0x00, {0xFFFE})});
        const ScriptRun theirs = StepRun({c.theirs, ShortDelay(0x00, {0xFFFE})});
        EXPECT_EQ(DifferingKeys(ruziru_qemu::CompareRuns(ours, theirs)), c.keys);
    }
}

TEST(TraceCompare, StatusWaitsCompareByTheReadThatEndedThem) {
    const std::vector<StepAccess> short_wait = {In(0x3DA, 0x09), In(0x3DA, 0x00)};
    // Twice as many reads as the short wait and another first value, but the same last one, 0x00.
    const std::vector<StepAccess> long_wait = {In(0x3DA, 0x01), In(0x3DA, 0x01), In(0x3DA, 0x01),
                                               In(0x3DA, 0x00)};
    EXPECT_TRUE(DifferingKeys(ruziru_qemu::CompareRuns(StepRun({short_wait}), StepRun({long_wait})))
                    .empty());
    // As many reads as the short wait, so the count cannot be what tells them apart; only the last
    // value does, 0x08 with the vertical retrace bit set.
    const std::vector<StepAccess> ended_in_retrace = {In(0x3DA, 0x01), In(0x3DA, 0x08)};
    EXPECT_EQ(
        DifferingKeys(ruziru_qemu::CompareRuns(StepRun({short_wait}), StepRun({ended_in_retrace}))),
        std::vector<std::string>{"wait on port 0x3da"});
}

TEST(TraceCompare, ReadsAreKeyedByWhatTheyRead) {
    // The index written before a CRTC read chooses its key: 0x07 is named by itself, while 0x3E
    // falls in the group from 0x19 up. Port 0x3C2 goes by its plain number.
    const ScriptRun ours = StepRun({CrtcRead(0x07, 0x1F),
                                    CrtcRead(0x3E, 0x08),
                                    {In(0x3D0, 0x18, 32)},
                                    {In(0x3C9, 0x2A)},
                                    {In(0x3C2, 0x10)}});
    // Every read returns another value here, so each of the five must yield its key, in trace
    // order.
    const ScriptRun theirs = StepRun({CrtcRead(0x07, 0x10),
                                      CrtcRead(0x3E, 0x00),
                                      {In(0x3D0, 0xFFFFFFFF, 32)},
                                      {In(0x3C9, 0x15)},
                                      {In(0x3C2, 0x00)}});
    EXPECT_EQ(DifferingKeys(ruziru_qemu::CompareRuns(ours, theirs)),
              (std::vector<std::string>{"CRTC 0x07", "CRTC extension registers (0x19 and up)",
                                        "register window data port", "DAC data", "port 0x3c2"}));
}

// After a differing read the library may take another path; the two traces meet again where
// the paths join, and the path of one machine alone is blamed on that read.
TEST(TraceCompare, PathsOfOneMachineAreAlignedAroundAndBlamedOnTheReadBefore) {
    // The stretch both machines share after the detour, where the alignment has to find its way
    // back.
    const std::vector<StepAccess> tail = {Out(0x3C4, 6), Out(0x3C5, 0x57), CrtcRead(0x11, 0x0E)[0],
                                          CrtcRead(0x11, 0x0E)[1]};
    const ScriptRun ours = StepRun({CrtcRead(0x3E, 0x08), ShortDelay(0x20, {0xFFFE}), tail});
    // Two reads differ before the detour: the CRTC register, then the timer's parity in the delay
    // nearest to it. Blaming simply the latest difference would pick the wrong one.
    const ScriptRun theirs = StepRun({CrtcRead(0x3E, 0x00),
                                      ShortDelay(0x20, {0xFFFF}),
                                      CrtcRead(0x3F, 0x00),
                                      {Out(0x3D4, 0x3F), Out(0x3D5, 0x10)},
                                      ShortDelay(0x20, {0xFFFE}),
                                      tail});
    const auto comparison = ruziru_qemu::CompareRuns(ours, theirs);
    // Fatal, since the next line indexes the first divergence.
    ASSERT_EQ(comparison.divergences.size(), 1u);
    const auto& path = comparison.divergences[0];
    EXPECT_EQ(path.ours, "nothing");
    EXPECT_EQ(path.cause, "CRTC extension registers (0x19 and up)");  // not the timer's parity
    EXPECT_EQ(path.reads, 2u);  // the CRTC read and the delay on QEMU's path alone
    // The reads after the join are compared again.
    EXPECT_TRUE(comparison.reads[comparison.reads.size() - 2].agree);
    // The last entry is the one for port 0x61 bit 4 over the run, so the final CRTC read stands
    // second to last.
    EXPECT_EQ(comparison.reads[comparison.reads.size() - 2].key, "CRTC 0x11");
}

TEST(TraceCompare, ReportHoldsOnlyWhenEveryDifferenceIsJudged) {
    // A difference in the extension registers has a verdict, so the report holds although the
    // values disagree.
    const auto judged = ruziru_qemu::ReportComparison(
        ruziru_qemu::CompareRuns(StepRun({CrtcRead(0x3E, 0x08)}), StepRun({CrtcRead(0x3E, 0x00)})),
        kQemu);
    EXPECT_TRUE(judged.holds) << judged.text;
    EXPECT_NE(judged.text.find("1 of 2 compared accesses agree"), std::string::npos) << judged.text;

    // CRTC 0x07 has no verdict: its row ends in NONE and the report fails.
    const auto unjudged = ruziru_qemu::ReportComparison(
        ruziru_qemu::CompareRuns(StepRun({CrtcRead(0x07, 0x1F)}), StepRun({CrtcRead(0x07, 0x10)})),
        kQemu);
    EXPECT_FALSE(unjudged.holds);
    EXPECT_NE(unjudged.text.find("| CRTC 0x07 | 1 | 0 | 0x1f | 0x10 | NONE |"), std::string::npos)
        << unjudged.text;

    // The accesses are identical and only the step's result differs, 0 against 1; that alone must
    // fail the report.
    const auto other_result =
        ruziru_qemu::ReportComparison(ruziru_qemu::CompareRuns(StepRun({CrtcRead(0x07, 0x1F)}, 0),
                                                               StepRun({CrtcRead(0x07, 0x1F)}, 1)),
                                      kQemu);
    EXPECT_FALSE(other_result.holds);
}

// A fault of the board is mended, not recorded: no verdict may say so.
TEST(TraceCompare, NoVerdictBlamesTheBoard) {
    for (const auto& verdict : ruziru_qemu::Verdicts()) {
        SCOPED_TRACE(verdict.key);
        EXPECT_NE(verdict.kind, ruziru_qemu::VerdictKind::BoardWrong);
    }
}

TEST(KernelOutput, ReadsStepsAccessesAndTheKernelsOwnLines) {
    // Firmware text before the kernel's first record is skipped, and the carriage return is
    // stripped from the step line. Ports and values are hexadecimal without a prefix.
    const auto out = ruziru_qemu::ParseKernelOutput(
        "SeaBIOS noise\n{\"kernel\":\"ruziru-qemu\"}\n{\"step\":0,\"result\":228}\r\n"
        "io 0 out8 3d4 11\nio 0 in8 3d5 8e\nio 3 in32 3d0 ffffffff\n"
        "{\"accesses\":3,\"dropped\":0}\n{\"steps\":1,\"mode_sets\":2}\n");
    EXPECT_TRUE(out.started);
    EXPECT_TRUE(out.finished);
    EXPECT_EQ(out.steps, 1u);
    EXPECT_EQ(out.accesses, 3u);
    EXPECT_EQ(out.mode_sets, 2u);
    // Only the step record is kept as a line; the kernel's name, access count and totals are not.
    ASSERT_EQ(out.run.lines.size(), 1u);
    EXPECT_EQ(out.run.lines[0], "{\"step\":0,\"result\":228}");
    EXPECT_EQ(out.run.accesses, (std::vector<StepAccess>{{0, true, 8, 0x3D4, 0x11},
                                                         {0, false, 8, 0x3D5, 0x8E},
                                                         {3, false, 32, 0x3D0, 0xFFFFFFFF}}));
    // An impossible width, a missing value, a step that is no number, and a line of no known form.
    for (const char* bad : {"io 0 in9 3d5 8e", "io 0 in8 3d5", "io x in8 3d5 1", "garbage"}) {
        SCOPED_TRACE(bad);
        // The kernel record has to come first: before it, stray text is accepted as noise and
        // "garbage" would not throw.
        EXPECT_THROW(ruziru_qemu::ParseKernelOutput(std::string("{\"kernel\":1}\n") + bad + "\n"),
                     ruziru_qemu::KernelOutputError);
    }
}

}  // namespace
