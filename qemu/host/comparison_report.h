// The comparison told for a person: the figure, then every differing read grouped by what was
// read, with its verdict; and whether the comparison holds (every difference judged, none of
// them a fault of the board, the same path and the same results on both machines).
#pragma once

#include <string>

#include "trace_compare.h"

namespace ruziru_qemu {

struct ComparisonReport {
    std::string text;  // Markdown
    bool holds = false;
};

ComparisonReport ReportComparison(const TraceComparison& comparison);

}  // namespace ruziru_qemu
