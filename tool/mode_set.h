// Setting a mode as the display driver does, for the commands that report what it leaves on
// the board (set, modeline, diagram, demo).
#pragma once

#include <cstdint>
#include <string>

#include "ruziru/ruziru.h"
#include "session.h"

namespace board {
struct MonitorReport;
}

namespace tool {

struct ModeSetOutcome {
    int32_t result = RuziruFailed;
    int32_t row = -1;     // CurrentModeIndex after the set; -1 when refused
    ModeRequest request;  // as SetMode rewrote it
};

// SetMode on the session's context with the request.
ModeSetOutcome SetModeOnBoard(Session& session, const ModeRequest& request);

// What a result of ValidateMode or SetMode means, with the call's verb: "set as asked",
// "matched with changes", "no mode serves the request".
std::string ModeResultText(int32_t result, const char* verb);
inline std::string SetResultText(int32_t result) {
    return ModeResultText(result, "set");
}
// Why a refused request's depth can serve no mode, as a line to add below the refusal: a
// ModeRequest takes 8, 16 or 32 bits per pixel, and the 15 bits that EnumerateModes reports
// under the default "HiColor" are set with 16. Empty for those three depths.
std::string DepthNote(uint32_t bitsPerPixel);
// Where a row's timing comes from: "record 25", "GTF" or "read back"; "no row".
std::string TimingSourceText(int32_t row);
// "row 35: 800x600 at 60 Hz" (", TV" for a TV row), or "no row".
std::string RowText(int32_t row);

// A row's refresh rate names the row; the monitor gets what the programmed timing gives. When
// that is 1 Hz or more away (the pixel clock held at the synthesiser's ceiling, or a timing
// read back from the miniport), the row's rate is only a label and these say so.
bool RateIsLabel(int32_t row, const board::MonitorReport& monitor);
// The row just set with the rate the monitor gets: "row 35: 800x600 at 60 Hz, the monitor gets
// 60.33 Hz", or "row 77: 1920x1080 at 85 Hz, a label: the monitor gets 68.99 Hz".
std::string SetRowText(int32_t row, const board::MonitorReport& monitor);
// For a match, which programs nothing: whether the row's rate is a label, from the library's
// GTF timing for a GTF row (a record row's timing gives its rate within 1 Hz), and always for a
// read-back row, whose timing is the miniport's. A sentence, or empty.
std::string MatchRateNote(int32_t row);
// Why the rate is a label and what SetMode answered all the same, a sentence without its
// "note: "; empty when the rate is not a label.
std::string RateLabelNote(int32_t row, int32_t result, const board::MonitorReport& monitor);

}  // namespace tool
