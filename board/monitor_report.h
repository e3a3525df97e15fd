// What a monitor on the output reports: the timing it locks to, decoded from the board's CRTC
// and pixel synthesiser on their own, its line and frame rates, and whether they lie within
// the range the monitor accepts.
#pragma once

#include <cstdint>

#include "board/display_timing.h"

namespace board {

class Board;

struct MonitorRange {
    uint32_t min_line_hz = 30000;
    uint32_t max_line_hz = 96000;
    uint32_t min_frame_hz = 50;
    uint32_t max_frame_hz = 160;
    uint32_t max_pixel_clock = 230000000;
};

struct MonitorReport {
    bool attached = false;
    DisplayTiming timing;         // vertical figures in the scan lines the CRTC counts
    uint32_t line_centi_khz = 0;  // line rate in hundredths of a kHz, rounded to nearest
    uint32_t frame_centi_hz = 0;  // frame rate in hundredths of a Hz, rounded to nearest
    bool in_range = false;

    double line_khz() const { return line_centi_khz / 100.0; }
    double frame_hz() const { return frame_centi_hz / 100.0; }
};

MonitorReport monitor_report(const DisplayTiming& timing, bool attached,
                             const MonitorRange& range = {});
// What the board's registers hold now, seen by the monitor the board options attach (or
// would, when they attach none).
MonitorReport monitor_report(Board& board, const MonitorRange& range = {});

}  // namespace board
