// The mode programming sequence. The miniport switches the board into the mode first; the
// library then replaces the timing the miniport left with its own, moves the picture by the
// mode's stored position, programs the pixel clock and the line offset, loads the TV encoder
// and tells the miniport through the board state byte what is now on.
#include "modeset/mode_programming.h"

#include "hw/crtc.h"
#include "hw/crtc_image.h"
#include "miniport/miniport_requests.h"
#include "miniport/settings.h"
#include "modes/matching.h"
#include "modes/mode_table.h"
#include "modes/timing_records.h"
#include "timing/crtc_encoding.h"
#include "timing/gtf.h"
#include "timing/line_offset.h"
#include "timing/pll.h"
#include "timing/position_adjust.h"
#include "tv/encoder_registers.h"
#include "tv/tv_mode.h"

namespace ruziru {

namespace {

// BoardState as a mode set leaves it: bits 0 (no monitor) and 6 are kept, bits 1 to 5 are
// rewritten from the TV state, bit 7 says a mode is active.
constexpr uint8_t kModeSetKeep = 0xC1;
constexpr uint8_t kOutputPortBits = 0x03;  // Tv.OutputControl bits 0-1 ...
constexpr unsigned kOutputPortShift = 4;   // ... go to state bits 4-5

uint8_t ModeSetStateBits(const TimingContext* context) {
    const uint8_t output = context->Tv.OutputControl;
    uint8_t bits = kStateModeActive;
    bits |= static_cast<uint8_t>((output & kOutputPortBits) << kOutputPortShift);
    if (output & kContrastBit) bits |= miniport::kStateContrast;
    if (context->TvTimingGroupMask & kGroupsTv50) bits |= kStateTv50Hz;
    if ((context->DisplayFlags & RUZIRU_DISPLAY_TV_ENCODER) &&
        (context->TimingGroupMask & kGroupsTv))
        bits |= kStateTvAllowed;
    return bits;
}

// The mode's timing, before position adjustment, from the row's timing source.
void ProduceCurrentTiming(TimingContext* context, const ModeEntry& entry,
                          const ModeRequest& request) {
    TimingRecord& timing = context->CurrentTiming;
    if (IsGtf(entry)) {
        GenerateGtfTiming(context, timing, request.Width, request.Height, context->HorizontalLimit,
                          request.RefreshWord, IsDoubleScan(entry) ? 1 : 0);
    } else if (IsReadBack(entry)) {
        // The miniport has just programmed this mode's timing; take it as it left it.
        CrtcImage image{};
        ReadCrtcImage(context, image);
        DecodeCrtcImage(timing, image);
    } else if (const TimingRecord* fixed = FixedTiming(entry)) {
        timing = *fixed;
    }
}

uint32_t BytesPerPixel(uint32_t bitsPerPixel) {
    return (bitsPerPixel + 7) / 8;
}

}  // namespace

uint32_t ProgramMode(TimingContext* context, uint32_t row, ModeRequest& request, uint32_t reapply) {
    if (row >= kModeRows) return 0;
    const ModeEntry& entry = ModeTable[row];

    RecordModeUsed(context, request.Width, request.Height, request.BitsPerPixel);
    request.RefreshWord = entry.Refresh;
    // A re-application keeps the miniport's mode as it is, unless the timing must be read
    // back from what the miniport programs.
    if (reapply == 0 || IsReadBack(entry)) {
        request.OutputFlags = ModeOutputFlags(context, row, request.BitsPerPixel);
        MiniportSetMode(context, request);
    }
    UnlockExtendedRegisters(context);

    ProduceCurrentTiming(context, entry, request);
    ProgramTiming(context, row, context->CurrentTiming, request.BitsPerPixel);
    SetLineOffset(context, request.PitchPixels * BytesPerPixel(request.BitsPerPixel));

    request.OutputFlags = ModeOutputFlags(context, row, request.BitsPerPixel);
    context->CurrentModeIndex = row;
    UpdateBoardState(context, kModeSetKeep, ModeSetStateBits(context));
    return 0;
}

// The bits per pixel are not needed: the CRTC timing and the clock are the same at every depth.
void ProgramTiming(TimingContext* context, uint32_t row, const TimingRecord& timing, uint32_t) {
    if (row >= kModeRows) return;
    const ModeEntry& entry = ModeTable[row];
    // The position is applied to a copy: CurrentTiming keeps the mode's own timing.
    TimingRecord adjusted = timing;

    UnlockExtendedRegisters(context);
    if (!IsTvRow(entry)) ApplyPositionAdjust(context, adjusted, entry.Refresh);

    // A timing the registers cannot hold leaves the CRTC and the clock as the miniport set them.
    CrtcImage image{};
    if (EncodeCrtcImage(adjusted, image) == kCrtcEncoded) {
        WriteCrtcImage(context, image);
        // A timing read back from the CRTC carries no clock: the miniport's stays.
        if (adjusted.PixelClock != 0)
            ProgramPll(context, kPixelClockSynthesiser, adjusted.PixelClock);
    }

    if (context->DisplayFlags & RUZIRU_DISPLAY_TV_ENCODER) UpdateTvForMode(context, row);
}

uint32_t RematchCurrentMode(TimingContext* context) {
    ModeRequest request = context->CurrentRequest;
    request.RefreshWord = 0;
    request.OutputFlags = 0;

    // The current resolution and pitch must still be available exactly as granted.
    int32_t row = -1;
    if (MatchMode(context, row, request) != RuziruDone) return 0;

    // Within the new groups, take the mode's stored refresh, or else the one it runs at.
    request.RefreshWord = StoredRefresh(context, context->CurrentRequest);
    // The resolution matched a moment ago, so this match finds a row; the guard only keeps a
    // failed one from programming row -1.
    if (MatchMode(context, row, request) == RuziruFailed) return 0;

    ProgramMode(context, static_cast<uint32_t>(row), request, 1);
    context->CurrentRequest = request;
    return 1;
}

}  // namespace ruziru
