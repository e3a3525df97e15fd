#include "comparison_report.h"

#include <fmt/format.h>

#include <map>

#include "verdicts.h"

namespace ruziru_qemu {

namespace {

struct Group {
    size_t count = 0;
    const ReadComparison* example = nullptr;
};

}  // namespace

ComparisonReport ReportComparison(const TraceComparison& comparison) {
    ComparisonReport report;
    report.holds = comparison.results.empty();
    std::string& text = report.text;
    text += fmt::format("{} of {} reads agree on the shared ports.\n\n", comparison.agreeing(),
                        comparison.reads.size());

    std::map<std::string, Group> groups;
    for (const ReadComparison& read : comparison.reads) {
        if (read.agree) continue;
        Group& group = groups[read.key];
        if (group.count++ == 0) group.example = &read;
    }
    text += "| read | differing | first at step | board | QEMU | verdict |\n";
    text += "|---|---|---|---|---|---|\n";
    for (const auto& [key, group] : groups) {
        const Verdict* verdict = FindVerdict(key);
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
            "| step | board | QEMU | after the differing read |\n|---|---|---|---|\n",
            reads);
    }
    for (const Divergence& d : comparison.divergences) {
        const Verdict* verdict = FindVerdict(d.cause);
        if (verdict == nullptr || verdict->kind == VerdictKind::BoardWrong) report.holds = false;
        text += fmt::format("| {} | {} | {} | {} |\n", d.step, d.ours, d.theirs,
                            d.cause.empty() ? "none" : d.cause);
    }
    for (const StepResultDifference& d : comparison.results)
        text += fmt::format("\nstep {}: results differ:\n  board {}\n  QEMU  {}\n", d.step, d.ours,
                            d.theirs);
    return report;
}

}  // namespace ruziru_qemu
