/*
 * Sets a mode through the session and puts results and mode table rows into words. SetModeOnBoard
 * yields the result code and row number that the text functions take; a row of -1, left by a
 * refusal, reads as "no row".
 */
#include "mode_set.h"

#include <fmt/format.h>

#include "modes/mode_table.h"

namespace tool {

ModeSetOutcome SetModeOnBoard(Session& session, const ModeRequest& request) {
    ModeSetOutcome outcome;
    // The call works on this copy, so the caller's request stays unchanged.
    outcome.request = request;
    outcome.result = session.Call(RuziruSetMode, 0, &outcome.request);
    // After a refusal the context's index does not belong to this request, so row stays -1.
    if (outcome.result >= 0)
        outcome.row = static_cast<int32_t>(session.context()->CurrentModeIndex);
    return outcome;
}

std::string ModeResultText(int32_t result, const char* verb) {
    if (result == RuziruDone) return fmt::format("{} as asked", verb);
    if (result == RuziruChanged) return fmt::format("{} with changes", verb);
    // Every other code ends here, whatever its reason.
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
    // Valid rows are 0 to kModeRows - 1; the check guards the table access below.
    if (row < 0 || static_cast<uint32_t>(row) >= ruziru::kModeRows) return "no row";
    const ruziru::ModeEntry& e = ruziru::ModeTable[static_cast<uint32_t>(row)];
    // GTF and read-back rows are sorted out first, so only the rest are asked for a record number.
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

}  // namespace tool
