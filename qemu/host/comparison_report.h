// The comparison told for a person: the figures by kind, then every differing access grouped
// by what it was, with its verdict; and whether the comparison holds (every difference judged
// for that machine, none of them a fault of the board, no path of one machine alone after a
// read without a verdict, the same results and changed words on both machines).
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

// Three columns, the board, QEMU and Bochs, for every key that differs on either machine, with
// what the two emulators show of each other: where both agree with each other and differ from
// the board, the board is the first suspect.
std::string ReportThreeColumns(const TraceComparison& qemu, const TraceComparison& bochs);

}  // namespace ruziru_qemu
