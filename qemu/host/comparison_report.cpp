/*
 * Turns finished trace comparisons into Markdown and into one answer, whether they hold.
 * Differences gathers the differing reads into groups, and both the one-machine table and the
 * three-column table are built from those groups. In ReportComparison the answer starts from the
 * parts that need no verdict, and each later section may only clear it, so the order of the
 * sections shapes the text but not the result. The groups point into the comparison's own list of
 * reads, so the comparison must stay alive and unchanged while a report is made.
 */
#include "comparison_report.h"

#include <fmt/format.h>

#include <map>
#include <set>

#include "clock_check.h"

namespace ruziru_qemu {

namespace {

// The differing reads behind one table row. The example is the first of them and points into the
// comparison's reads; it is null only while the count is 0.
struct Group {
    size_t count = 0;
    const ReadComparison* example = nullptr;
    std::set<std::string> theirs;  // every value the emulator gave
};

std::string Where(const ReadComparison& read) {
    // SIZE_MAX marks a difference that belongs to a step but to no single access, so only the step
    // is printed.
    return read.index == SIZE_MAX ? fmt::format("{}", read.step)
                                  : fmt::format("{}, access {}", read.step, read.index);
}

// The differing reads by register, those a verdict excuses apart from those none does.
std::map<std::pair<std::string, bool>, Group> Differences(const TraceComparison& comparison,
                                                          Machine machine) {
    // The flag in the key says whether a verdict excuses the read, so one register can fill two
    // rows. False sorts before true, which puts a register's unexcused reads first;
    // ReportThreeColumns relies on that order.
    std::map<std::pair<std::string, bool>, Group> groups;
    for (const ReadComparison& read : comparison.reads) {
        if (read.agree) continue;
        Group& group = groups[{read.key, FindVerdict(read, machine) != nullptr}];
        // Only the first differing read becomes the example, so the row names the earliest step as
        // long as the reads come in trace order.
        if (group.count++ == 0) group.example = &read;
        group.theirs.insert(read.theirs);
    }
    return groups;
}

std::string Figures(const TraceComparison& comparison) {
    std::string text = fmt::format("{} of {} compared accesses agree:\n\n", comparison.agreeing(),
                                   comparison.reads.size());
    // Each kind gets its line even when nothing of it was compared; it then reads "0 of 0".
    for (ReadKind kind : kReadKinds) {
        size_t compared = 0, agree = 0;
        for (const ReadComparison& read : comparison.reads) {
            if (read.kind != kind) continue;
            ++compared;
            agree += read.agree;
        }
        text += fmt::format("- {}: {} of {}\n", ReadKindName(kind), agree, compared);
    }
    return text + "\n";
}

std::string TimerLine(const char* name, const TimerFigures& f) {
    // Without a poll there is no smallest or largest move of the counter, so those two figures are
    // left out.
    if (f.polls == 0)
        return fmt::format("- {}: {} delays, no two latched readings in one\n", name, f.delays);
    return fmt::format("- {}: {} delays, {} polls; the counter moved {} to {} counts a poll\n",
                       name, f.delays, f.polls, f.fewest_counts, f.most_counts);
}

// Why a differing read has no verdict: none for its family, or its model does not hold.
std::string NoVerdict(const ReadComparison& read, Machine machine) {
    // Here the difference lies in what the library wrote, not in what a device answered, so no
    // family's model could explain it.
    if (read.kind == ReadKind::Written)
        return "NONE: given the same reads the library wrote otherwise";
    // Called only where FindVerdict gave nothing, so a family verdict found here is one whose
    // model failed for this very read. The text adds the value that model had to go by: a last
    // written 3 prints as "last written 0x3".
    const Verdict* family = FamilyVerdict(read.family, machine);
    if (family == nullptr) return "NONE";
    return fmt::format("NONE: {} {} ({}) does not hold", MachineName(machine),
                       ModelName(family->model),
                       read.their_written ? fmt::format("last written {:#x}", *read.their_written)
                                          : std::string("nothing written"));
}

// Bochs's reads against its own clock: the rows of the figures, then its faults.
std::string ClockFigures(const ClockCheck& check, Machine machine) {
    auto row = [](const char* what, const ClockTally& t) {
        return fmt::format("- {}: {} of {}\n", what, t.agreeing, t.predicted);
    };
    std::string text = fmt::format("Reads {}'s clock predicts from the time stamp logged with each",
                                   MachineName(machine));
    // The offsets are dereferenced only on this branch, so a check that fits must have them set.
    if (check.fits)
        text +=
            fmt::format(" (an access {} instructions after its stamp if a read, {} if a write):",
                        check.offsets->read, check.offsets->write);
    else
        text +=
            ": no instructions from the stamps to the accesses give every read; the faults "
            "below are under those that give the most:";
    text += "\n\n";
    text += row("timer 2's count bytes", check.counts);
    // On QEMU these two reads flip at each read instead of following the clock, so there is no
    // tally of them to show.
    if (machine == Machine::Bochs) {
        text += row("port 0x61", check.control);
        text += row("input status 1", check.status);
    }
    return text + "\n";
}

}  // namespace

ComparisonReport ReportComparison(const TraceComparison& comparison, Machine machine) {
    ComparisonReport report;
    // The differing reads are not counted here: they may be excused, and are judged group by group
    // below.
    report.holds =
        comparison.results.empty() && comparison.divergences.empty() && comparison.faults.empty();
    std::string& text = report.text;
    const char* name = MachineName(machine);
    text += Figures(comparison);
    // A copy, because the clock's faults join the comparison's own in one table further down.
    std::vector<Fault> faults = comparison.faults;
    const ClockCheck clock = CheckClock(comparison.their_accesses, machine);
    if (clock.timed) text += ClockFigures(clock, machine);
    faults.insert(faults.end(), clock.faults.begin(), clock.faults.end());
    // The starting value saw only the comparison's own faults, so the clock's must clear it
    // separately.
    if (!clock.faults.empty()) report.holds = false;
    text += fmt::format("| access | differing | first at step | board | {} | verdict |\n", name);
    text += "|---|---|---|---|---|---|\n";
    // Having a verdict or not is part of the group's key, so the example settles that question for
    // each read in its row.
    for (const auto& [key, group] : Differences(comparison, machine)) {
        const ReadComparison& read = *group.example;
        const Verdict* verdict = FindVerdict(read, machine);
        // A verdict alone is not enough: one that finds the board wrong explains the difference
        // but still fails the comparison.
        if (verdict == nullptr || verdict->kind == VerdictKind::BoardWrong) report.holds = false;
        text +=
            fmt::format("| {} | {} | {} | {} | {} | {} |\n", read.key, group.count, Where(read),
                        read.ours, read.theirs,
                        verdict == nullptr ? NoVerdict(read, machine) : VerdictName(verdict->kind));
    }
    if (!comparison.divergences.empty())
        text += fmt::format(
            "\nAccesses the board, given {}'s reads, did not make as {} did:\n\n"
            "| step | from access | board | {} |\n|---|---|---|---|\n",
            name, name, name);
    for (const Divergence& d : comparison.divergences)
        text += fmt::format("| {} | {} | {} | {} |\n", d.step, d.index, d.ours, d.theirs);
    if (!faults.empty())
        text +=
            "\nWhat a trace shows that its machine cannot do:\n\n"
            "| step | access | trace | fault |\n|---|---|---|---|\n";
    for (const Fault& f : faults)
        text += fmt::format("| {} | {} | {} | {} |\n", f.step, f.index, f.board ? "board" : name,
                            f.text);
    // This check and the two after it answer with an empty string when the model holds and
    // otherwise with what broke it. They can fail a comparison in which each differing read had
    // its verdict.
    if (const std::string delays = DelayModelBreak(comparison, machine); !delays.empty()) {
        report.holds = false;
        text += "\nThe timer against the emulator's own model: " + delays + "\n";
    }
    if (const std::string shared = SharedReadModelBreak(comparison, machine); !shared.empty()) {
        report.holds = false;
        text += "\nA read the board shares, against the emulator's own model: " + shared + "\n";
    }
    if (const std::string status = StatusModelBreak(comparison, machine); !status.empty()) {
        report.holds = false;
        text += "\nInput status 1 against the emulator's own model: " + status + "\n";
    }
    // Differing results already cleared the answer at the top; here they are only printed.
    for (const StepResultDifference& d : comparison.results)
        text += fmt::format("\nstep {}: results differ:\n  board {}\n  {}  {}\n", d.step, d.ours,
                            name, d.theirs);
    // From here on nothing changes the answer. The board's own path, the timer figures and the
    // ports are there to help the reader explain a difference.
    if (!comparison.own_paths.empty())
        text += fmt::format(
            "\nWhere the board on its own (given its own reads) leaves {}'s path, and the read "
            "that turned it; the comparison above gave it {}'s reads:\n\n"
            "| step | at access | board's accesses | {}'s | after the board read | board | {} "
            "|\n|---|---|---|---|---|---|---|\n",
            name, name, name, name);
    for (const OwnPath& p : comparison.own_paths)
        text += fmt::format("| {} | {} | {} | {} | {} | {} | {} |\n", p.step, p.index,
                            p.own_accesses, p.their_accesses,
                            p.cause.empty() ? "none differed" : p.cause, p.ours, p.theirs);
    text += "\nThe timer, given the same polls:\n\n";
    text += TimerLine("board", comparison.our_timer);
    text += TimerLine(name, comparison.their_timer);
    text += fmt::format("\nPorts reached (accesses): board {}; {} {}\n", comparison.our_ports, name,
                        comparison.their_ports);
    return report;
}

ComparisonReport ReportLinesOnly(const ScriptRun& board, const ScriptRun& emulator, Machine machine,
                                 uint32_t board_ns_per_access) {
    ComparisonReport report;
    // Both runs are passed with their lines alone, so that the accesses the emulator could not log
    // do not count as differences.
    const TraceComparison lines = CompareRuns({board.lines, {}, {}}, {emulator.lines, {}, {}});
    std::string& text = report.text;
    // With 10 emulator lines and 2 differing results this prints "8 of 10".
    text += fmt::format("{} of {} steps print the same result and changed words\n",
                        emulator.lines.size() - lines.results.size(), emulator.lines.size());
    for (const StepResultDifference& d : lines.results)
        text += fmt::format("\nstep {}: results differ:\n  board {}\n  {} {}\n", d.step, d.ours,
                            MachineName(machine), d.theirs);
    size_t faults = 0;
    // The board is compared with itself, so that only the faults within its trace are of interest.
    for (const Fault& f : CompareRuns(board, board, board_ns_per_access).faults) {
        // Both sides are the same run here; keeping the board's side counts each fault once.
        if (!f.board) continue;
        // The count also serves as the switch that prints the table's head before the first row
        // only.
        if (faults++ == 0)
            text +=
                "\nWhat the board's trace shows that its hardware cannot do:\n\n"
                "| step | access | fault |\n|---|---|---|\n";
        text += fmt::format("| {} | {} | {} |\n", f.step, f.index, f.text);
    }
    // The number of lines is compared as well: 11 emulator lines against the board's 12 fail even
    // if no shared step differs.
    report.holds =
        lines.results.empty() && emulator.lines.size() == board.lines.size() && faults == 0;
    return report;
}

std::string ReportThreeColumns(const TraceComparison& qemu, const TraceComparison& bochs) {
    // Keyed by register alone: the excused and unexcused groups of one machine are merged here,
    // QEMU's into the first of the pair and Bochs's into the second.
    std::map<std::string, std::pair<Group, Group>> keys;
    for (const auto& [key, group] : Differences(qemu, Machine::Qemu)) {
        Group& g = keys[key.first].first;
        // The unexcused group comes first from Differences, so its example is the one kept. A
        // register with even one unexcused read therefore shows NONE as its verdict, however many
        // others are excused.
        if (g.example == nullptr) g.example = group.example;
        g.count += group.count;
        g.theirs.insert(group.theirs.begin(), group.theirs.end());
    }
    for (const auto& [key, group] : Differences(bochs, Machine::Bochs)) {
        Group& g = keys[key.first].second;
        if (g.example == nullptr) g.example = group.example;
        g.count += group.count;
        g.theirs.insert(group.theirs.begin(), group.theirs.end());
    }
    auto values = [](const Group& g) {
        std::string text;
        for (const std::string& v : g.theirs) {
            // The length is tested before a value is added, so the text may pass 40 characters by
            // one value before the rest is cut to "...".
            if (text.size() > 40) return text + ", ...";
            text += (text.empty() ? "" : ", ") + v;
        }
        return text;
    };
    std::string text = "| access | board | QEMU | Bochs | the emulators | verdict |\n";
    text += "|---|---|---|---|---|---|\n";
    for (const auto& [key, groups] : keys) {
        const auto& [q, b] = groups;
        // A key exists only because at least one machine differed there, so one of the two
        // examples is set.
        const ReadComparison& example = *(q.example != nullptr ? q.example : b.example);
        const std::string qemu_value =
            q.count != 0 ? fmt::format("{} ({} differ)", values(q), q.count) : "agrees";
        const std::string bochs_value =
            b.count != 0 ? fmt::format("{} ({} differ)", values(b), b.count) : "agrees";
        // A machine with no differing read agrees with the board, so the two emulators must differ
        // from each other. Otherwise the sets of values are compared, not read against read:
        // {0x10} and {0x10, 0x30} count as different.
        const char* emulators = q.count == 0 || b.count == 0 ? "differ from each other"
                                : q.theirs == b.theirs
                                    ? "agree with each other: the board is the odd one out"
                                    : "differ from the board and from each other";
        auto verdict_text = [&](const Group& g, Machine m) -> std::string {
            // A machine that agrees has no example to look up; its empty text also drops the "; "
            // between the two verdicts.
            if (g.count == 0) return "";
            const Verdict* v = FindVerdict(*g.example, m);
            return fmt::format("{}: {}", MachineName(m),
                               v == nullptr ? "NONE" : VerdictName(v->kind));
        };
        const std::string qv = verdict_text(q, Machine::Qemu), bv = verdict_text(b, Machine::Bochs);
        text += fmt::format("| {} | {} | {} | {} | {} | {}{}{} |\n", key, example.ours, qemu_value,
                            bochs_value, emulators, qv, !qv.empty() && !bv.empty() ? "; " : "", bv);
    }
    return text;
}

}  // namespace ruziru_qemu
