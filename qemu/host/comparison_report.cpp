/*
 * Turns a comparison into Markdown and decides whether it holds. Differing reads are grouped by
 * key and each key is looked up among the verdicts for the machine; a missing verdict or
 * BoardWrong makes the comparison fail. A divergence is judged by the verdict on the read named as
 * its cause, while a differing step result fails without any lookup. The three-column report joins
 * two comparisons by the same keys but passes no judgement on either.
 */
#include "comparison_report.h"

#include <fmt/format.h>

#include <map>

namespace ruziru_qemu {

namespace {

struct Group {
    size_t count = 0;
    // Points into the comparison's reads, so the comparison must outlive the group and its reads
    // must not be moved.
    const ReadComparison* example = nullptr;
};

// An ordered map, so the table's rows come out sorted by key.
std::map<std::string, Group> Differences(const TraceComparison& comparison) {
    std::map<std::string, Group> groups;
    for (const ReadComparison& read : comparison.reads) {
        if (read.agree) continue;
        Group& group = groups[read.key];
        // The first differing read in the list stays the example; later ones only raise the count.
        if (group.count++ == 0) group.example = &read;
    }
    return groups;
}

std::string Figures(const TraceComparison& comparison) {
    std::string text = fmt::format("{} of {} compared accesses agree on the shared ports:\n\n",
                                   comparison.agreeing(), comparison.reads.size());
    // A kind with nothing to compare still gets its line, as 0 of 0.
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

}  // namespace

ComparisonReport ReportComparison(const TraceComparison& comparison, Machine machine) {
    ComparisonReport report;
    // Starts from the step results; the loops below can only turn it to false.
    report.holds = comparison.results.empty();
    std::string& text = report.text;
    const char* name = MachineName(machine);
    text += Figures(comparison);
    text += fmt::format("| access | differing | first at step | board | {} | verdict |\n", name);
    text += "|---|---|---|---|---|---|\n";
    for (const auto& [key, group] : Differences(comparison)) {
        const Verdict* verdict = FindVerdict(key, machine);
        if (verdict == nullptr || verdict->kind == VerdictKind::BoardWrong) report.holds = false;
        text += fmt::format("| {} | {} | {} | {} | {} | {} |\n", key, group.count,
                            group.example->step, group.example->ours, group.example->theirs,
                            verdict == nullptr ? "NONE" : VerdictName(verdict->kind));
    }
    if (!comparison.divergences.empty()) {
        size_t reads = 0;
        for (const Divergence& d : comparison.divergences)
            reads += d.reads;
        text += fmt::format(
            "\nPaths taken on one machine only ({} reads without a partner, not counted above):\n\n"
            "| step | board | {} | after the differing read |\n|---|---|---|---|\n",
            reads, name);
    }
    for (const Divergence& d : comparison.divergences) {
        // The verdict that excuses a read's value also excuses the path that read led to.
        const Verdict* verdict = FindVerdict(d.cause, machine);
        if (verdict == nullptr || verdict->kind == VerdictKind::BoardWrong) report.holds = false;
        text += fmt::format("| {} | {} | {} | {} |\n", d.step, d.ours, d.theirs,
                            d.cause.empty() ? "none (the read before it agreed)" : d.cause);
    }
    for (const StepResultDifference& d : comparison.results)
        text += fmt::format("\nstep {}: results differ:\n  board {}\n  {}  {}\n", d.step, d.ours,
                            name, d.theirs);
    return report;
}

std::string ReportThreeColumns(const TraceComparison& qemu, const TraceComparison& bochs) {
    // Both maps need to live as long as keys, which holds pointers to their groups.
    const auto on_qemu = Differences(qemu);
    const auto on_bochs = Differences(bochs);
    std::map<std::string, std::pair<const Group*, const Group*>> keys;
    for (const auto& [key, group] : on_qemu)
        keys[key].first = &group;
    for (const auto& [key, group] : on_bochs)
        keys[key].second = &group;
    std::string text = "| access | board | QEMU | Bochs | the emulators | verdict |\n";
    text += "|---|---|---|---|---|---|\n";
    for (const auto& [key, groups] : keys) {
        const auto& [q, b] = groups;
        // A key comes from at least one of the maps, so q and b are not both null. The board's
        // value is taken from QEMU's example when there is one.
        const std::string board = (q != nullptr ? q : b)->example->ours;
        const std::string qemu_value =
            q != nullptr ? fmt::format("{} ({} differ)", q->example->theirs, q->count) : "agrees";
        const std::string bochs_value =
            b != nullptr ? fmt::format("{} ({} differ)", b->example->theirs, b->count) : "agrees";
        // This tells which machines differ from the board; the two emulators' values are not
        // compared with each other here.
        const char* emulators =
            q != nullptr && b != nullptr ? "both differ from the board" : "differ from each other";
        // When both machines differ, the verdict shown is the one for QEMU.
        const Verdict* verdict = FindVerdict(key, q != nullptr ? Machine::Qemu : Machine::Bochs);
        text +=
            fmt::format("| {} | {} | {} | {} | {} | {} |\n", key, board, qemu_value, bochs_value,
                        emulators, verdict == nullptr ? "NONE" : VerdictName(verdict->kind));
    }
    return text;
}

}  // namespace ruziru_qemu
