// The comparison told for a person: the figures by kind, every differing access grouped by the
// register it reached, with its verdict or where none holds; the accesses the two traces do not
// share, the faults of either trace, the timer's figures and the ports reached; and whether the
// comparison holds (every difference judged for that machine by a verdict whose model holds,
// none of them a fault of the board, no parting, no fault, the same results and changed words
// on both machines).
#pragma once

#include <string>

#include "trace_compare.h"
#include "verdicts.h"

namespace ruziru_qemu {

struct ComparisonReport {
    std::string text;  // Markdown
    bool holds = false;
};

ComparisonReport ReportComparison(const TraceComparison& comparison, Machine machine);

// Three columns, the board, QEMU and Bochs, for every register that differs on either machine,
// with what the two emulators show of each other: where both agree with each other and differ
// from the board, the board is the odd one out and the first suspect.
std::string ReportThreeColumns(const TraceComparison& qemu, const TraceComparison& bochs);

}  // namespace ruziru_qemu
