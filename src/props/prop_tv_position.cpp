// PropTvPosition (10): the TV picture position, horizontal -25 to 25 and vertical -20 to 20
// steps, in Tv.PositionX and Tv.PositionY; only while a TV mode is current.
#include "props/property_io.h"
#include "props/tv_property.h"
#include "props/tv_property_rules.h"
#include "tv/encoder_control.h"
#include "tv/stored_position.h"

namespace ruziru {

namespace {

// Both ends are included and limit must not be negative: with limit 25, -25 and 25 pass and 26
// fails.
bool InRange(int32_t value, int32_t limit) {
    return value >= -limit && value <= limit;
}

bool PositionInRange(const void* input) {
    return InRange(InputHorizontal(input), kTvPositionLimitX) &&
           InRange(InputVertical(input), kTvPositionLimitY);
}

// Negative steps travel as two's complement words: -25 is answered as 0xFFFFFFE7, and the caller
// has to read it back as signed.
TvAnswer AnswerOf(TvPosition position) {
    return {static_cast<uint32_t>(position.X), static_cast<uint32_t>(position.Y)};
}

// Both coordinates are checked before either is written, so a refused request cannot move the
// picture along one axis only.
uint32_t SetPosition(TimingContext* context, const void* input, bool test) {
    if (!PositionInRange(input)) return ResultOutOfRange;
    if (test) return ResultDone;
    context->Tv.PositionX = InputHorizontal(input);
    context->Tv.PositionY = InputVertical(input);
    // While the override is active the new position is only recorded in the context and the
    // encoder is not stepped.
    if (context->TvOverrideActive == 0) StepTvPosition(context, context->Tv, kKeepPosition);
    return ResultDone;
}

TvAnswer Position(TimingContext* context) {
    return AnswerOf({context->Tv.PositionX, context->Tv.PositionY});
}

// The default is filed under the width and height of the current request. StoredPosition looks it
// up with the same pair, so each resolution has its own.
uint32_t StorePosition(TimingContext* context, const void* input) {
    if (!PositionInRange(input)) return ResultOutOfRange;
    WriteStoredTvPosition(context, context->CurrentRequest.Width, context->CurrentRequest.Height,
                          {InputHorizontal(input), InputVertical(input)});
    return ResultDone;
}

TvAnswer StoredPosition(TimingContext* context) {
    return AnswerOf(ReadStoredTvPosition(context, context->CurrentRequest.Width,
                                         context->CurrentRequest.Height));
}

}  // namespace

constinit const TvPropertyDescriptor kTvPositionProperty = {
    .answerBytes = kPairAnswerBytes,
    .readOnly = false,
    .onlyInTvMode = true,
    .applies = nullptr,
    .set = SetPosition,
    .get = Position,
    .range = {static_cast<uint32_t>(kTvPositionLimitX), static_cast<uint32_t>(kTvPositionLimitY)},
    .rangeResult = ResultNotApplicable,
    .store = StorePosition,
    .stored = StoredPosition,
    .factory = {0, 0},
};

}  // namespace ruziru
