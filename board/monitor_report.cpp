/*
 * Turns a decoded timing into line and frame rates and judges them against a monitor's limits; the
 * Board overload supplies the monitor's current timing.
 */
#include "board/monitor_report.h"

#include "board/board.h"
#include "board/monitor.h"

namespace board {

namespace {
uint32_t rounded_quotient(uint64_t dividend, uint64_t divisor) {
    return divisor == 0 ? 0 : static_cast<uint32_t>((dividend + divisor / 2) / divisor);
}

bool within(uint64_t value, uint64_t low, uint64_t high) {
    return value >= low && value <= high;
}
}  // namespace

MonitorReport monitor_report(const DisplayTiming& timing, bool attached,
                             const MonitorRange& range) {
    MonitorReport report;
    report.attached = attached;
    report.timing = timing;
    const uint64_t clock = timing.pixel_clock;
    const uint64_t line = timing.h_total;
    // Zero when either total is zero. The frame test below then refuses an all-zero timing, which
    // would otherwise pass, since 0 lies within 0 to 0.
    const uint64_t frame = line * timing.v_total;
    // A 25175000 Hz clock with 800 x 525 totals gives 3147 (31.47 kHz) here and 5994 (59.94 Hz)
    // below.
    report.line_centi_khz = rounded_quotient(clock, line * 10);
    report.frame_centi_hz = rounded_quotient(clock * 100, frame);
    // Compared on the exact rates (clock / line, clock / frame), not the rounded figures.
    report.in_range = frame != 0 && clock <= range.max_pixel_clock &&
                      within(clock, line * range.min_line_hz, line * range.max_line_hz) &&
                      within(clock, frame * range.min_frame_hz, frame * range.max_frame_hz);
    return report;
}

MonitorReport monitor_report(Board& board, const MonitorRange& range) {
    return monitor_report(board.monitor().timing(), board.monitor().attached(), range);
}

}  // namespace board
