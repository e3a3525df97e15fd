// The mode calls of the function table: functions 5 to 8.
#include "modeset/mode_calls.h"

#include "base/context.h"
#include "miniport/miniport_requests.h"
#include "modes/matching.h"
#include "modes/mode_table.h"
#include "modeset/mode_programming.h"
#include "tv/encoder_registers.h"

namespace ruziru {

namespace {

// Bit 7 of BoardState: a mode is active.
constexpr uint8_t kKeepAllButModeActive = 0x7F;
// The encoder's output register value that turns the TV output off, the contrast switch
// with it.
constexpr uint8_t kEncoderOutputOff = 0x01;

// The request of ValidateMode and SetMode; null when the context is not tagged or the
// caller passed no buffer, which both calls refuse before touching anything.
ModeRequest* TaggedRequest(TimingContext* context, void* buffer) {
    if (!ContextIsTagged(context) || buffer == nullptr) return nullptr;
    return static_cast<ModeRequest*>(buffer);
}

// Any index outside the table counts as no mode, so that ReapplyMode never reads beyond it.
bool HasCurrentMode(const TimingContext* context) {
    return context->CurrentModeIndex < kModeRows;
}

}  // namespace

// Matching alone: the request is rewritten as granted, nothing is programmed.
int32_t ValidateMode(TimingContext* context, uint32_t, void* buffer) {
    ModeRequest* request = TaggedRequest(context, buffer);
    if (request == nullptr) return RuziruFailed;
    int32_t row = -1;
    return MatchMode(context, row, *request);
}

int32_t SetMode(TimingContext* context, uint32_t, void* buffer) {
    ModeRequest* caller = TaggedRequest(context, buffer);
    if (caller == nullptr) return RuziruFailed;
    // Worked on a copy so that a request no mode can serve comes back as it was sent, the
    // stored refresh filled in for the match included.
    ModeRequest request = *caller;
    if (request.RefreshWord == 0) request.RefreshWord = StoredRefresh(context, request);

    int32_t row = -1;
    const int32_t result = MatchMode(context, row, request);
    if (result == RuziruFailed) return RuziruFailed;

    ProgramMode(context, static_cast<uint32_t>(row), request, 0);
    *caller = request;
    context->CurrentRequest = request;
    return result;
}

int32_t DisableMode(TimingContext* context, uint32_t, void*) {
    if (!ContextIsTagged(context)) return RuziruFailed;
    if (context->DisplayFlags & RUZIRU_DISPLAY_TV_ENCODER)
        EncoderWrite(context, kEncoderOutput, kEncoderOutputOff);
    UpdateBoardState(context, kKeepAllButModeActive, 0);
    return RuziruDone;
}

// Programs the current timing again without the miniport: after DisableMode, or after
// something else changed the CRTC behind the library's back.
int32_t ReapplyMode(TimingContext* context, uint32_t, void* buffer) {
    if (!ContextIsTagged(context) || !HasCurrentMode(context)) return RuziruFailed;
    ProgramTiming(context, context->CurrentModeIndex, context->CurrentTiming,
                  context->CurrentRequest.BitsPerPixel);
    if (buffer != nullptr) *static_cast<ModeRequest*>(buffer) = context->CurrentRequest;
    return RuziruDone;
}

}  // namespace ruziru
