/*
 * Sets a mode through the session and turns the result and the mode table row into sentences for
 * the commands. SetModeOnBoard yields the row number that the text functions take, and a row
 * outside the table gives "no row" or an empty string. After a set, the rate comes from a
 * MonitorReport; for a match, which has none, MatchRateNote works it out from the row itself. Both
 * treat a difference of 1 Hz or more from the row's refresh as making that refresh a label.
 */
#include "mode_set.h"

#include <fmt/format.h>

#include <cmath>

#include "board/monitor_report.h"
#include "modes/mode_table.h"
#include "timing/gtf.h"

namespace tool {

ModeSetOutcome SetModeOnBoard(Session& session, const ModeRequest& request) {
    ModeSetOutcome outcome;
    // SetMode writes its changes into the request it is given, so it gets the outcome's copy and
    // the caller's stays as asked.
    outcome.request = request;
    outcome.result = session.Call(RuziruSetMode, 0, &outcome.request);
    // CurrentModeIndex is read only after a set that succeeded; a refused one keeps row at -1,
    // which the row texts turn into "no row".
    if (outcome.result >= 0)
        outcome.row = static_cast<int32_t>(session.context()->CurrentModeIndex);
    return outcome;
}

// Any value other than the two successes reads as a refusal, not only RuziruFailed.
std::string ModeResultText(int32_t result, const char* verb) {
    if (result == RuziruDone) return fmt::format("{} as asked", verb);
    if (result == RuziruChanged) return fmt::format("{} with changes", verb);
    return "no mode serves the request";
}

std::string DepthNote(uint32_t bitsPerPixel) {
    if (bitsPerPixel == 8 || bitsPerPixel == 16 || bitsPerPixel == 32) return {};
    if (bitsPerPixel == 15)
        return "depth 15: a ModeRequest takes 8, 16 or 32; the 15-bit modes that modes lists "
               "(the 16-bit format under the default HiColor) are set with 16\n";
    return fmt::format("depth {}: a ModeRequest takes 8, 16 or 32 bits per pixel\n", bitsPerPixel);
}

std::string TimingSourceText(int32_t row) {
    if (row < 0 || static_cast<uint32_t>(row) >= ruziru::kModeRows) return "no row";
    const ruziru::ModeEntry& e = ruziru::ModeTable[static_cast<uint32_t>(row)];
    if (ruziru::IsGtf(e)) return "GTF";
    if (ruziru::IsReadBack(e)) return "read back";
    return fmt::format("record {}", ruziru::TimingRecordNumber(e));
}

std::string RowText(int32_t row) {
    if (row < 0 || static_cast<uint32_t>(row) >= ruziru::kModeRows) return "no row";
    const ruziru::ModeEntry& e = ruziru::ModeTable[static_cast<uint32_t>(row)];
    return fmt::format("row {}: {}x{} at {} Hz{}", row, e.Width, e.Height, e.Refresh,
                       ruziru::IsTvRow(e) ? ", TV" : "");
}

namespace {

// The synthesiser's highest output, 14,318,180 Hz x 230 / 16, as the board decodes it: the
// clock a timing that wants more is held at.
constexpr uint32_t kClockCeilingHz = 205800000;

bool KnownRow(int32_t row) {
    return row >= 0 && static_cast<uint32_t>(row) < ruziru::kModeRows;
}

// Indexes the table unchecked, so callers test KnownRow first.
uint32_t RowRefresh(int32_t row) {
    return ruziru::ModeTable[static_cast<uint32_t>(row)].Refresh;
}

const char* Gets(const board::MonitorReport& monitor) {
    return monitor.attached ? "the monitor gets" : "a monitor would get";
}

}  // namespace

bool RateIsLabel(int32_t row, const board::MonitorReport& monitor) {
    return KnownRow(row) && std::fabs(monitor.frame_hz() - RowRefresh(row)) >= 1.0;
}

std::string SetRowText(int32_t row, const board::MonitorReport& monitor) {
    if (!KnownRow(row)) return RowText(row);
    return fmt::format("{}{} {} {:.2f} Hz", RowText(row),
                       RateIsLabel(row, monitor) ? ", a label:" : ",", Gets(monitor),
                       monitor.frame_hz());
}

std::string MatchRateNote(int32_t row) {
    if (!KnownRow(row)) return {};
    const ruziru::ModeEntry& e = ruziru::ModeTable[static_cast<uint32_t>(row)];
    if (ruziru::IsReadBack(e))
        return fmt::format(
            "row {}'s timing is the miniport's, read back after its mode set, so {} Hz names "
            "the row and the rate is what that timing gives; set reports what the monitor gets",
            row, e.Refresh);
    // What remains here besides GTF rows are record rows, which get no note.
    if (!ruziru::IsGtf(e)) return {};
    // The timing is generated in a zeroed scratch context, so asking about a match leaves the
    // session's context as it was.
    TimingContext context{};
    TimingRecord t{};
    if (ruziru::GenerateGtfTiming(&context, t, e.Width, e.Height, 0, e.Refresh,
                                  (e.Flags & ruziru::kDoubleScan) != 0 ? 1 : 0) != 0)
        return {};
    // Frame rate is the pixel clock over the pixels of a whole frame, blanking included: 40 MHz
    // over 1056 x 628 gives 60.32 Hz. The cast makes the product and the division floating point.
    const double frame = t.PixelClock / (double(t.HTotal) * t.VTotal);
    if (std::fabs(frame - e.Refresh) < 1.0) return {};
    return fmt::format(
        "{} Hz names row {}, it is not the row's rate: the library's GTF timing for it gives "
        "{:.2f} Hz (pixel clock {:.2f} MHz); set reports what the monitor gets",
        e.Refresh, row, frame, t.PixelClock / 1e6);
}

std::string RateLabelNote(int32_t row, int32_t result, const board::MonitorReport& monitor) {
    if (!RateIsLabel(row, monitor)) return {};
    // A clock at or above the ceiling counts as held there; for a lower one the programmed timing
    // itself accounts for the difference.
    const std::string why =
        monitor.timing.pixel_clock >= kClockCeilingHz
            ? fmt::format("its pixel clock is held at the synthesiser's ceiling of {:.2f} MHz",
                          monitor.timing.pixel_clock / 1e6)
            : std::string("that is what the programmed timing gives");
    return fmt::format(
        "{} Hz names row {}, it is not the row's rate: {}, so {} {:.2f} Hz; SetMode answers {} "
        "all the same",
        RowRefresh(row), row, why, Gets(monitor), monitor.frame_hz(), result);
}

}  // namespace tool
