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

// A run without the emulator's accesses (the DLL's on Bochs, which keeps no port trace): its
// JSON lines against the board's, step by step, and the board's own trace against what its
// hardware can do (its timer's counts against its bus time above all), so that a board option
// that changes only time is still judged. Holds when every step agrees and the board's trace
// has no fault.
ComparisonReport ReportLinesOnly(const ScriptRun& board, const ScriptRun& emulator, Machine machine,
                                 uint32_t board_ns_per_access);

// Three columns, the board, QEMU and Bochs, for every register that differs on either machine,
// with what the two emulators show of each other: where both agree with each other and differ
// from the board, the board is the odd one out and the first suspect.
std::string ReportThreeColumns(const TraceComparison& qemu, const TraceComparison& bochs);

}  // namespace ruziru_qemu
