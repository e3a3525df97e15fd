// The comparison of two machines' port traces, on small traces built by hand: what is
// aligned, what counts as a difference, and where a verdict is needed.
#include <gtest/gtest.h>

#include <initializer_list>

#include "clock_check.h"
#include "compare_options.h"
#include "comparison_report.h"
#include "first_difference.h"
#include "kernel_output.h"
#include "subprocess.h"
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

std::string Faults(const ruziru_qemu::TraceComparison& comparison) {
    std::string text;
    for (const auto& fault : comparison.faults)
        text += fault.text + "\n";
    return text;
}

// The board's and the emulator's traces of one step, the same accesses but for the values the
// case gives the emulator.
ruziru_qemu::TraceComparison Compare(std::initializer_list<std::vector<StepAccess>> ours,
                                     std::initializer_list<std::vector<StepAccess>> theirs) {
    return ruziru_qemu::CompareRuns(StepRun(ours), StepRun(theirs));
}

// Each delay is held, on each machine, to what a counter in mode 3 can show; a count of 0 is
// the moment the count expires (Bochs reads it), not outside the reload.
TEST(TraceCompare, DelaysAreCheckedAsCounters) {
    struct Case {
        const char* name;
        std::initializer_list<uint16_t> counts;
        const char* fault;  // a part of the fault's text, or nothing
    };
    const Case cases[] = {
        {"steady", {0xFFFE, 0xFFF0, 0xFFE2, 0xFFD2}, nullptr},
        {"count of 0 at the expiry", {0x0006, 0x0004, 0x0002, 0x0000}, nullptr},
        {"both parities", {0xFFFE, 0xFFF0, 0xFFE3}, "other parity"},
        {"uneven steps", {0xFFFE, 0xFFF0, 0xFFEE, 0xFFE0}, "moves 2 to 14 counts"},
        {"standing still in every delay", {0xFFF0, 0xFFF0, 0xFFF0, 0xFFF0}, "stands still"},
        {"running upward", {0xFFF0, 0xFFF2, 0xFFF4, 0xFFF6}, "runs upward"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto comparison = Compare({ShortDelay(0x20, c.counts)}, {ShortDelay(0x20, c.counts)});
        const std::string faults = Faults(comparison);
        if (c.fault == nullptr) {
            EXPECT_EQ(faults, "");
        } else {
            EXPECT_NE(faults.find(c.fault), std::string::npos) << faults;
        }
    }
}

// On the board, whose time per access is known, a counter that stands still through polls that
// span two input clocks is a fault; at the fastest bus a delay's polls span less than one.
TEST(TraceCompare, TheBoardsStandingCounterIsJudgedByItsBusTime) {
    const auto standing = StepRun({ShortDelay(0x20, {0xFFFE, 0xFFFE, 0xFFFE, 0xFFFE})});
    const auto moving = StepRun({ShortDelay(0x20, {0xFFFE, 0xFFF0, 0xFFE2, 0xFFD4})});
    EXPECT_EQ(Faults(ruziru_qemu::CompareRuns(standing, moving, 10)), "");
    EXPECT_NE(Faults(ruziru_qemu::CompareRuns(standing, moving, 1000)).find("stands still"),
              std::string::npos);
}

// On the board each count is the one its counter shows that many bus times after the load: at
// 1000 ns an access a short delay reads 0xFFFC unlatched (its bytes a clock apart), then
// 0xFFF8, 0xFFF0 and 0xFFEA latched. One of them two higher still steps evenly, but is no
// count of that moment.
TEST(TraceCompare, TheBoardsCountsFollowItsBusTime) {
    const auto fits = StepRun({ShortDelay(0x20, {0xFFFC, 0xFFF8, 0xFFF0, 0xFFEA})});
    const auto two_higher = StepRun({ShortDelay(0x20, {0xFFFC, 0xFFF8, 0xFFF2, 0xFFEA})});
    EXPECT_EQ(Faults(ruziru_qemu::CompareRuns(fits, fits, 1000)), "");
    const auto comparison = ruziru_qemu::CompareRuns(two_higher, fits, 1000);
    ASSERT_EQ(comparison.faults.size(), 1u) << Faults(comparison);
    EXPECT_TRUE(comparison.faults[0].board);
    EXPECT_EQ(comparison.faults[0].index, 11u);
    EXPECT_NE(Faults(comparison)
                  .find("count 0xfff2 where a counter 6000 ns after its load gives "
                        "0xfff0"),
              std::string::npos)
        << Faults(comparison);
}

// A run without the emulator's accesses is held by its lines, and the board's own trace by what
// its hardware can do: a counter that stands still through a delay fails there.
TEST(TraceCompare, ARunWithoutAccessesStillJudgesTheBoard) {
    const ScriptRun moving = StepRun({ShortDelay(0x20, {0xFFFC, 0xFFF8, 0xFFF0, 0xFFEA})});
    const ScriptRun standing = StepRun({ShortDelay(0x20, {0xFFFE, 0xFFFE, 0xFFFE, 0xFFFE})});
    const ScriptRun lines_only = {moving.lines, {}, {}};
    EXPECT_TRUE(ruziru_qemu::ReportLinesOnly(moving, lines_only, kQemu, 1000).holds);
    const auto report = ruziru_qemu::ReportLinesOnly(standing, lines_only, kQemu, 1000);
    EXPECT_FALSE(report.holds);
    EXPECT_NE(report.text.find("| 0 | 5 | timer delay: count 0xfffe where"), std::string::npos)
        << report.text;
    EXPECT_FALSE(
        ruziru_qemu::ReportLinesOnly(moving, StepRun({}, -1), kQemu, 1000).holds);  // a result
}

// QEMU's counter starts at each load and its clock follows the instructions run: its delays,
// the same code, read the same counts. Bochs's counter runs from power-on on one clock.
TEST(TraceCompare, QemusDelaysReadAlike) {
    const auto usual = ShortDelay(0x20, {0xFFFF, 0xFFFB, 0xFFF7});
    const auto moved = ShortDelay(0x20, {0xFFFF, 0xFFFD, 0xFFF7});
    EXPECT_EQ(
        ruziru_qemu::DelayModelBreak(Compare({usual, usual, usual}, {usual, usual, usual}), kQemu),
        "");
    const auto comparison = Compare({usual, usual, usual}, {usual, usual, moved});
    EXPECT_NE(ruziru_qemu::DelayModelBreak(comparison, kQemu)
                  .find("step 0, access 34: timer 2's count 0xfffd, reading 2 of the delay from "
                        "access 26, where 2 of QEMU's delays"),
              std::string::npos)
        << ruziru_qemu::DelayModelBreak(comparison, kQemu);
    EXPECT_EQ(ruziru_qemu::DelayModelBreak(comparison, ruziru_qemu::Machine::Bochs), "");
}

// Timer 2's output stays high through the first half of its square wave: read low a few
// accesses after a count in it, it is a fault.
TEST(TraceCompare, TheOutputBitIsHeldAgainstTheCounts) {
    const auto high = Compare({ShortDelay(0x20, {0xFFFE, 0xFFF0}), ShortDelay(0x20, {0xFFFE})},
                              {ShortDelay(0x20, {0xFFFE, 0xFFF0}), ShortDelay(0x20, {0xFFFE})});
    EXPECT_EQ(Faults(high), "");
    const auto low = Compare({ShortDelay(0x20, {0xFFFE, 0xFFF0}), ShortDelay(0x20, {0xFFFE})},
                             {ShortDelay(0x20, {0xFFFE, 0xFFF0}), ShortDelay(0x00, {0xFFFE})});
    EXPECT_NE(Faults(low).find("bit 5"), std::string::npos) << Faults(low);
}

TEST(TraceCompare, AWaitThatWentPastItsExitIsAFault) {
    const std::vector<StepAccess> wait = {In(0x3DA, 0x09), In(0x3DA, 0x00)};
    const std::vector<StepAccess> past = {In(0x3DA, 0x00), In(0x3DA, 0x00)};
    EXPECT_EQ(Faults(Compare({wait}, {wait})), "");
    EXPECT_NE(Faults(Compare({wait}, {past})).find("already showed the active display"),
              std::string::npos);
}

// QEMU's input status 1 flips bits 0 and 3 at every read: a read that repeats the one before
// breaks its model; Bochs's follows a raster the comparison does not model.
TEST(TraceCompare, QemusStatusFlipsAtEveryRead) {
    const std::vector<StepAccess> flipping = {In(0x3DA, 0x09), In(0x3DA, 0x00)};
    const std::vector<StepAccess> repeating = {In(0x3DA, 0x09), In(0x3DA, 0x09), In(0x3DA, 0x00)};
    EXPECT_EQ(ruziru_qemu::StatusModelBreak(Compare({flipping}, {flipping}), kQemu), "");
    EXPECT_NE(ruziru_qemu::StatusModelBreak(Compare({repeating}, {repeating}), kQemu)
                  .find("step 0, access 1: port 0x3da read 0x09 after 0x09"),
              std::string::npos);
    EXPECT_EQ(ruziru_qemu::StatusModelBreak(Compare({repeating}, {repeating}),
                                            ruziru_qemu::Machine::Bochs),
              "");
}

TEST(TraceCompare, ReadsAreKeyedByTheirRegister) {
    const std::vector<StepAccess> window_read = {Out(0x3D0, 0x100204, 32), In(0x3D0, 0x18, 32)};
    const auto comparison = Compare({CrtcRead(0x07, 0x1F),
                                     CrtcRead(0x3E, 0x08),
                                     window_read,
                                     {In(0x3C9, 0x2A)},
                                     {In(0x3C2, 0x10)}},
                                    {CrtcRead(0x07, 0x10),
                                     CrtcRead(0x3E, 0x00),
                                     {Out(0x3D0, 0x100204, 32), In(0x3D0, 0xFFFFFFFF, 32)},
                                     {In(0x3C9, 0x15)},
                                     {In(0x3C2, 0x00)}});
    EXPECT_SAME_SEQUENCE(
        DifferingKeys(comparison),
        (std::vector<std::string>{"CRTC 0x07", "CRTC 0x3e", "window register 0x100204", "DAC data",
                                  "port 0x3c2"}));
}

// Given the emulator's reads the library makes the same accesses: one more or one fewer on
// either side is a parting, located at the first access that differs.
TEST(TraceCompare, APartingIsLocated) {
    const auto comparison =
        Compare({CrtcRead(0x11, 0x0E), CrtcRead(0x12, 0x8F)},
                {CrtcRead(0x11, 0x0E), {Out(0x3B4, 0x11)}, CrtcRead(0x12, 0x8F)});
    ASSERT_EQ(comparison.divergences.size(), 1u);
    EXPECT_EQ(comparison.divergences[0].index, 2u);
    EXPECT_EQ(comparison.divergences[0].theirs, "out8 0x3b4 0x11 (3 accesses from here)");
}

// A verdict excuses a read only where its model of the emulator gives the value read: QEMU's
// CRTC past 0x18 reads back what was written, Bochs's reads 0. No verdict excuses a write.
TEST(TraceCompare, VerdictsHoldOnlyWhereTheirModelGivesTheValue) {
    struct Case {
        const char* name;
        ruziru_qemu::Machine machine;
        uint8_t their_read;
        uint8_t their_write;
        bool holds;
    };
    const Case cases[] = {
        {"QEMU reads back what was written", kQemu, 0x05, 0x05, true},
        {"QEMU reads another value", kQemu, 0x07, 0x05, false},
        {"Bochs reads 0", ruziru_qemu::Machine::Bochs, 0x00, 0x05, true},
        {"Bochs reads another value", ruziru_qemu::Machine::Bochs, 0x05, 0x05, false},
        {"a write differs", kQemu, 0x05, 0x04, false},
        // A read that agrees with the board is still held to the emulator's model.
        {"QEMU reads the board's value, not what was written", kQemu, 0x08, 0x05, false},
        {"Bochs reads the board's value, not 0", ruziru_qemu::Machine::Bochs, 0x08, 0x05, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<StepAccess> ours = {Out(0x3D4, 0x3E), Out(0x3D5, 0x05), In(0x3D5, 0x08)};
        const std::vector<StepAccess> theirs = {Out(0x3D4, 0x3E), Out(0x3D5, c.their_write),
                                                In(0x3D5, c.their_read)};
        const auto report = ruziru_qemu::ReportComparison(Compare({ours}, {theirs}), c.machine);
        EXPECT_EQ(report.holds, c.holds) << report.text;
    }
}

// The clock probe after the script reaches the timer, port 0x61 and input status 1: an access
// elsewhere, which no clock judges, is a fault where it was made.
TEST(TraceCompare, TheClockProbeReachesOnlyItsPorts) {
    const ScriptRun board = StepRun({CrtcRead(0x11, 0x0E)});
    ScriptRun emulator = board;
    emulator.probe = {{1, false, 8, 0x61, 0x20}, {1, false, 8, 0x3DA, 0x09}};
    EXPECT_EQ(Faults(ruziru_qemu::CompareRuns(board, emulator)), "");
    emulator.probe.insert(emulator.probe.begin() + 1, {1, true, 8, 0x3B4, 0x11});
    const auto comparison = ruziru_qemu::CompareRuns(board, emulator);
    ASSERT_EQ(comparison.faults.size(), 1u);
    EXPECT_EQ(comparison.faults[0].step, 1u);
    EXPECT_EQ(comparison.faults[0].index, 1u);
    EXPECT_NE(comparison.faults[0].text.find("out8 0x3b4 0x11"), std::string::npos);
}

// The PC parts checks after the script are compared field by field: a differing field fails
// but for Bochs's DAC, which writes each byte at once where the VGA holds them to the third.
TEST(TraceCompare, PcPartsChecksAreJudgedFieldByField) {
    const std::string board = R"({"pc_parts_checks":{"word_read_at_0x3d4":"index and data",)"
                              R"("dac_partial_write":"held until the third byte"}})";
    struct Case {
        const char* name;
        ruziru_qemu::Machine machine;
        std::string word_read;
        std::string dac;
        bool holds;
    };
    const Case cases[] = {
        {"all agree", kQemu, "index and data", "held until the third byte", true},
        {"Bochs's DAC", ruziru_qemu::Machine::Bochs, "index and data", "each byte at once", true},
        {"QEMU's DAC has no verdict", kQemu, "index and data", "each byte at once", false},
        {"a word read differs", ruziru_qemu::Machine::Bochs, "index only",
         "held until the third byte", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptRun ours = StepRun({CrtcRead(0x07, 0x1F)});
        ScriptRun theirs = ours;
        ours.pc_parts_checks = board;
        theirs.pc_parts_checks = R"({"pc_parts_checks":{"word_read_at_0x3d4":")" + c.word_read +
                                 R"(","dac_partial_write":")" + c.dac + R"("}})";
        const auto report =
            ruziru_qemu::ReportComparison(ruziru_qemu::CompareRuns(ours, theirs), c.machine);
        EXPECT_EQ(report.holds, c.holds) << report.text;
    }
}

// The board on its own leaves the emulator's path after a read whose value was not the
// emulator's; a delay polled more or fewer times on the way turns nothing.
TEST(TraceCompare, TheReadThatTurnsTheBoardsOwnPathIsNamed) {
    const auto own =
        StepRun({CrtcRead(0x3E, 0x08), ShortDelay(0x20, {0xFFFE, 0xFFF0}), CrtcRead(0x11, 0x0E)});
    const auto emulator =
        StepRun({CrtcRead(0x3E, 0x00), ShortDelay(0x20, {0xFFFF, 0xFFFD, 0xFFFB, 0xFFF9}),
                 CrtcRead(0x3F, 0x00), CrtcRead(0x11, 0x0E)});
    ruziru_qemu::TraceComparison comparison;
    ruziru_qemu::FindOwnPaths(own, emulator, comparison);
    ASSERT_EQ(comparison.own_paths.size(), 1u);
    EXPECT_EQ(comparison.own_paths[0].cause, "CRTC 0x3e");
    EXPECT_EQ(comparison.own_paths[0].ours, "0x8");
    EXPECT_EQ(comparison.own_paths[0].index, 12u);  // the board's CRTC 0x11 index write
}

TEST(TraceCompare, ReportHoldsOnlyWhenTheResultsAgree) {
    const auto other_result =
        ruziru_qemu::ReportComparison(ruziru_qemu::CompareRuns(StepRun({CrtcRead(0x07, 0x1F)}, 0),
                                                               StepRun({CrtcRead(0x07, 0x1F)}, 1)),
                                      kQemu);
    EXPECT_FALSE(other_result.holds);
}

// Where both emulators give the same values against the board's, the label says the board is
// the odd one out.
TEST(TraceCompare, TheThreeColumnsSayWhetherTheEmulatorsAgree) {
    const auto board = StepRun({CrtcRead(0x07, 0x1F), CrtcRead(0x09, 0x4F)});
    const auto qemu =
        ruziru_qemu::CompareRuns(board, StepRun({CrtcRead(0x07, 0x10), CrtcRead(0x09, 0x40)}));
    const auto bochs =
        ruziru_qemu::CompareRuns(board, StepRun({CrtcRead(0x07, 0x10), CrtcRead(0x09, 0x41)}));
    const std::string text = ruziru_qemu::ReportThreeColumns(qemu, bochs);
    EXPECT_NE(text.find("| CRTC 0x07 | 0x1f | 0x10 (1 differ) | 0x10 (1 differ) | agree with each "
                        "other: the board is the odd one out |"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("| CRTC 0x09 | 0x4f | 0x40 (1 differ) | 0x41 (1 differ) | differ from the "
                        "board and from each other |"),
              std::string::npos)
        << text;
}

// The comparison's board options are the tool's, by name and by what they set.
TEST(CompareOptions, AreTheToolsBoardOptions) {
    const auto help = testing_support::RunSubprocess({RUZIRU_TOOL_PATH, "--help"});
    ASSERT_EQ(help.status, 0) << help.err;
    for (const std::string& name : ruziru_qemu::CompareBoardOptionNames()) {
        SCOPED_TRACE(name);
        EXPECT_NE(help.out.find(name + " "), std::string::npos);
    }
    board::BoardOptions options;
    ruziru_qemu::ApplyBoardOption(options, "--bus-ns", "3000");
    ruziru_qemu::ApplyBoardOption(options, "--memory-timing", "0");
    ruziru_qemu::ApplyBoardOption(options, "--memory", "4M");
    ruziru_qemu::ApplyBoardOption(options, "--timer-fault", "frozen");
    EXPECT_EQ(options.bus_ns, 3000u);
    EXPECT_EQ(options.memory_timing, 0u);
    EXPECT_EQ(options.memory_size, 4u << 20);
    EXPECT_EQ(options.timer_fault, board::TimerFault::Frozen);
    for (const auto& [name, value] :
         std::vector<std::pair<const char*, const char*>>{{"--bus-ns", "5"},
                                                          {"--memory-type-bits", "0x20"},
                                                          {"--timer-fault", "slow"},
                                                          {"--library", "x.dll"}}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(ruziru_qemu::ApplyBoardOption(options, name, value), ruziru_qemu::OptionError);
    }
}

// A fault of the board is mended, not recorded: no verdict may say so.
TEST(TraceCompare, NoVerdictBlamesTheBoard) {
    for (const auto& verdict : ruziru_qemu::Verdicts()) {
        SCOPED_TRACE(verdict.family);
        EXPECT_NE(verdict.kind, ruziru_qemu::VerdictKind::BoardWrong);
    }
}

TEST(KernelOutput, ReadsStepsAccessesAndTheKernelsOwnLines) {
    const auto out = ruziru_qemu::ParseKernelOutput(
        "SeaBIOS noise\n{\"kernel\":\"ruziru-qemu\"}\n{\"step\":0,\"result\":228}\r\n"
        "io 0 out8 3d4 11\nio 0 in8 3d5 8e t=5df48c6\nio 3 in32 3d0 ffffffff\n"
        "{\"accesses\":3,\"dropped\":0}\n{\"steps\":1,\"mode_sets\":2}\n{\"exit\":0}\n");
    EXPECT_TRUE(out.started);
    EXPECT_TRUE(out.finished);
    EXPECT_EQ(out.steps, 1u);
    EXPECT_EQ(out.accesses, 3u);
    EXPECT_EQ(out.mode_sets, 2u);
    ASSERT_EQ(out.run.lines.size(), 1u);
    EXPECT_EQ(out.run.lines[0], "{\"step\":0,\"result\":228}");
    EXPECT_SAME_SEQUENCE(out.run.accesses, (std::vector<StepAccess>{{0, true, 8, 0x3D4, 0x11},
                                                                    {0, false, 8, 0x3D5, 0x8E}}));
    // Past the script's steps: the clock probe's.
    EXPECT_SAME_SEQUENCE(out.run.probe,
                         (std::vector<StepAccess>{{3, false, 32, 0x3D0, 0xFFFFFFFF}}));
    EXPECT_EQ(out.run.accesses[1].time, 0x5df48c6u);
    EXPECT_FALSE(out.run.accesses[0].time);
    EXPECT_EQ(ruziru_qemu::Incomplete(out), "");
    for (const char* bad : {"io 0 in9 3d5 8e", "io 0 in8 3d5", "io x in8 3d5 1", "garbage",
                            "io 0 in8 3d5 8e t=", "io 0 in8 3d5 8e t=-1", "io 0 in8 3d5 8e 5",
                            "io 0 in8 3d5 8e t=12 t=13", "io 0 in8 3d5 8e t=12345678901234567"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ruziru_qemu::ParseKernelOutput(std::string("{\"kernel\":1}\n") + bad + "\n"),
                     ruziru_qemu::KernelOutputError);
    }
}

// An output cut short says where it ends; a trailer that counts otherwise than the lines read
// is named.
TEST(KernelOutput, ACutOrMiscountedOutputIsNamed) {
    const std::string head = "{\"kernel\":1}\n{\"step\":0,\"result\":228}\nio 0 out8 3d4 11\n";
    EXPECT_NE(
        ruziru_qemu::Incomplete(ruziru_qemu::ParseKernelOutput(head))
            .find("cut after line 3 (1 steps, 1 accesses read): it ends in 'io 0 out8 3d4 11'"),
        std::string::npos);
    const std::string miscounted = head + "{\"accesses\":2,\"dropped\":0}\n{\"steps\":1}\n";
    EXPECT_NE(ruziru_qemu::Incomplete(ruziru_qemu::ParseKernelOutput(miscounted))
                  .find("counts 2 accesses, 1 access lines"),
              std::string::npos);
    const std::string steps = head + "{\"accesses\":1,\"dropped\":0}\n{\"steps\":2}\n";
    EXPECT_NE(ruziru_qemu::Incomplete(ruziru_qemu::ParseKernelOutput(steps)).find("counts 2 steps"),
              std::string::npos);
    const std::string whole = head + "{\"accesses\":1,\"dropped\":0}\n{\"steps\":1}\n";
    const struct {
        std::string output, names;
    } kCases[] = {
        {whole,
         "cut after line 5 (1 steps, 1 accesses read): it ends in '{\"steps\":1}', "
         "without the exit line"},
        {whole + "{\"exit\":3}\n", "exit code 3"},
        {head + "{\"steps\":1}\n{\"exit\":0}\n", "1 access lines were read, but no trailer"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.output);
        EXPECT_NE(ruziru_qemu::Incomplete(ruziru_qemu::ParseKernelOutput(c.output)).find(c.names),
                  std::string::npos);
    }
    EXPECT_EQ(ruziru_qemu::Incomplete(ruziru_qemu::ParseKernelOutput(whole + "{\"exit\":0}")), "");
    // A number cut off names its line.
    try {
        ruziru_qemu::ParseKernelOutput(whole + "{\"exit\":");
        ADD_FAILURE() << "a cut exit line was read";
    } catch (const ruziru_qemu::KernelOutputError& e) {
        EXPECT_NE(std::string(e.what()).find("line 6: not a number"), std::string::npos);
    }
}

// Each machine's clock from the time stamps its log carries: excerpts of the compiled-in
// kernel's step 1 on Bochs (two delays, then the status wait's read) and on QEMU (a delay's
// first polls). Unedited, every predicted read fits; each edit is a fault where it was made.
// The excerpt's accesses, filed past any step line (as the clock probe's are).
std::vector<StepAccess> Logged(const char* lines) {
    return ruziru_qemu::ParseKernelOutput(std::string("{\"kernel\":1}\n") + lines).run.probe;
}

const char kBochsExcerpt[] =
    "io 1 in8 61 30 t=5df539f\n"
    "io 1 out8 61 31 t=5df53cb\n"
    "io 1 out8 43 b6 t=5df53f5\n"
    "io 1 out8 42 ff t=5df541f\n"
    "io 1 out8 42 ff t=5df5448\n"
    "io 1 in8 42 ea t=5df546f\n"
    "io 1 in8 42 ff t=5df5497\n"
    "io 1 out8 43 80 t=5df54c9\n"
    "io 1 in8 42 b2 t=5df54f0\n"
    "io 1 in8 42 ff t=5df5518\n"
    "io 1 out8 3d4 3f t=5df555a\n"
    "io 1 in8 3d5 0 t=5df5583\n"
    "io 1 out8 3d4 3f t=5df55b8\n"
    "io 1 out8 3d5 21 t=5df55e4\n"
    "io 1 in8 61 21 t=5df5614\n"
    "io 1 out8 61 21 t=5df5640\n"
    "io 1 out8 43 b6 t=5df566a\n"
    "io 1 out8 42 ff t=5df5694\n"
    "io 1 out8 42 ff t=5df56bd\n"
    "io 1 in8 42 ec t=5df56e4\n"
    "io 1 in8 42 ff t=5df570c\n"
    "io 1 out8 43 80 t=5df573e\n"
    "io 1 in8 42 b4 t=5df5765\n"
    "io 1 in8 42 ff t=5df578d\n"
    "io 1 in8 3da 0 t=5e25c7d\n";
const char kQemuExcerpt[] =
    "io 1 in8 61 10 t=5ef6da0\n"
    "io 1 out8 61 11 t=5ef6f00\n"
    "io 1 out8 43 b6 t=5ef7050\n"
    "io 1 out8 42 ff t=5ef71a0\n"
    "io 1 out8 42 ff t=5ef72e8\n"
    "io 1 in8 42 ff t=5ef7420\n"
    "io 1 in8 42 ff t=5ef7560\n"
    "io 1 out8 43 80 t=5ef76f0\n"
    "io 1 in8 42 fd t=5ef7828\n"
    "io 1 in8 42 ff t=5ef7968\n"
    "io 1 out8 43 80 t=5ef7b20\n"
    "io 1 in8 42 fb t=5ef7c58\n"
    "io 1 in8 42 ff t=5ef7d98\n"
    "io 1 out8 43 80 t=5ef7f50\n"
    "io 1 in8 42 f9 t=5ef8088\n"
    "io 1 in8 42 ff t=5ef81c8\n"
    "io 1 out8 43 80 t=5ef8380\n"
    "io 1 in8 42 f5 t=5ef84b8\n";

TEST(ClockCheck, EachReadIsWhatTheMachinesClockGives) {
    const struct {
        const char* name;
        ruziru_qemu::Machine machine;
        const char* excerpt;
        size_t edited;  // -1: none
        void (*edit)(StepAccess&);
        const char* fault;
    } cases[] = {
        {"Bochs as logged", ruziru_qemu::Machine::Bochs, kBochsExcerpt, SIZE_MAX, nullptr, ""},
        {"QEMU as logged", kQemu, kQemuExcerpt, SIZE_MAX, nullptr, ""},
        // The second delay's latched count two higher: a count Bochs's clock gives in other
        // delays, but not at this moment. (In an excerpt this short, some edits
        // of a count fit other offsets; the whole run's reads fit one pair.)
        {"Bochs count two higher", ruziru_qemu::Machine::Bochs, kBochsExcerpt, 22,
         [](StepAccess& a) { a.value += 2; }, "timer 2's count read 0xb6"},
        {"QEMU count two higher", kQemu, kQemuExcerpt, 14, [](StepAccess& a) { a.value += 2; },
         "timer 2's count read 0xfb"},
        {"Bochs output bit", ruziru_qemu::Machine::Bochs, kBochsExcerpt, 14,
         [](StepAccess& a) { a.value ^= 0x20; }, "port 0x61 read 0x01"},
        {"Bochs refresh bit", ruziru_qemu::Machine::Bochs, kBochsExcerpt, 14,
         [](StepAccess& a) { a.value ^= 0x10; }, "port 0x61 read 0x31"},
        {"Bochs blanking", ruziru_qemu::Machine::Bochs, kBochsExcerpt, 24,
         [](StepAccess& a) { a.value = 0x01; }, "input status 1 read 0x01"},
        {"Bochs time standing", ruziru_qemu::Machine::Bochs, kBochsExcerpt, 6,
         [](StepAccess& a) { *a.time -= 0x28; }, "is not past the access before's"},
        {"Bochs time missing", ruziru_qemu::Machine::Bochs, kBochsExcerpt, 9,
         [](StepAccess& a) { a.time.reset(); }, "no time stamp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<StepAccess> accesses = Logged(c.excerpt);
        ASSERT_FALSE(accesses.empty());
        if (c.edit != nullptr) c.edit(accesses.at(c.edited));
        const ruziru_qemu::ClockCheck check = ruziru_qemu::CheckClock(accesses, c.machine);
        if (c.edit == nullptr) {
            EXPECT_TRUE(check.fits);
            EXPECT_TRUE(check.faults.empty()) << check.faults.front().text;
            EXPECT_GT(check.counts.predicted, 4u);
            continue;
        }
        ASSERT_FALSE(check.faults.empty());
        EXPECT_EQ(check.faults.front().index, c.edited);
        EXPECT_NE(check.faults.front().text.find(c.fault), std::string::npos)
            << check.faults.front().text;
    }
    // QEMU's own trace carries no time: its timer is judged as a counter only.
    std::vector<StepAccess> untimed = Logged(kQemuExcerpt);
    for (StepAccess& a : untimed)
        a.time.reset();
    EXPECT_FALSE(ruziru_qemu::CheckClock(untimed, kQemu).timed);
}

}  // namespace
