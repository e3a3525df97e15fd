// PropTvPosition (10): the TV picture position, horizontal -25 to 25 and vertical -20 to 20
// steps, in Tv.PositionX and Tv.PositionY; only while a TV mode is current.
#include "props/property_handlers.h"
#include "props/property_io.h"
#include "props/tv_property_rules.h"
#include "tv/encoder_control.h"
#include "tv/stored_position.h"

namespace ruziru {

namespace {

// Both ends are inside the range: with a limit of 25, -25 and 25 pass and 26 fails.
bool InRange(int32_t value, int32_t limit) {
    return value >= -limit && value <= limit;
}

// The pair is accepted or refused as a whole, so one bad axis keeps the other from being applied
// or stored.
bool PositionInRange(const void* input) {
    return InRange(InputHorizontal(input), kTvPositionLimitX) &&
           InRange(InputVertical(input), kTvPositionLimitY);
}

// The range check comes before the test return, so a test set is refused for the same values as a
// real set but leaves Tv alone. Both fields are written before StepTvPosition so that the Tv
// passed to it holds the new pair.
uint32_t SetPosition(TimingContext* context, const void* input, bool test) {
    if (!PositionInRange(input)) return ResultOutOfRange;
    if (test) return ResultDone;
    context->Tv.PositionX = InputHorizontal(input);
    context->Tv.PositionY = InputVertical(input);
    // While the override is active, the new pair is only recorded in Tv and no step is made here.
    if (context->TvOverrideActive == 0) StepTvPosition(context, context->Tv, kKeepPosition);
    return ResultDone;
}

// Files the pair under the width and height of CurrentRequest, the same key OpGetStoredDefault
// reads with. Tv is not changed, so a later OpGet still answers the position in use.
uint32_t StorePosition(TimingContext* context, const void* input) {
    if (!PositionInRange(input)) return ResultOutOfRange;
    WriteStoredTvPosition(context, context->CurrentRequest.Width, context->CurrentRequest.Height,
                          {InputHorizontal(input), InputVertical(input)});
    return ResultDone;
}

// Negative steps go out in two's complement: -5 is written as 0xFFFFFFFB, which a caller reading a
// signed word gets back as -5.
uint32_t AnswerPosition(void* output, TvPosition position, uint32_t result) {
    return AnswerPair(output, static_cast<uint32_t>(position.X), static_cast<uint32_t>(position.Y),
                      result);
}

}  // namespace

uint32_t PropTvPosition(TimingContext* context, const void* input, void* output,
                        uint32_t outputSize) {
    // Must stay first: it rejects a null input, which the next check and the switch both read.
    if (!TvPropertyAvailable(context, input, output)) return ResultNotAvailable;
    if (!TvAnswerFits(input, outputSize, kPairAnswerBytes)) return ResultOutOfRange;
    if (!CurrentModeIsTv(context)) return ResultNotApplicable;
    switch (InputOperation(input)) {
        case OpQuery:
            return ResultDone;
        case OpSet:
            return SetPosition(context, input, false);
        case OpTestSet:
            return SetPosition(context, input, true);
        case OpGet:
            return AnswerPosition(output, {context->Tv.PositionX, context->Tv.PositionY},
                                  ResultDone);
        // Only the positive limits are written; the caller negates them for the lower ends.
        case OpGetRange:
            return AnswerPosition(output, {kTvPositionLimitX, kTvPositionLimitY},
                                  ResultNotApplicable);
        case OpStoreDefault:
            return StorePosition(context, input);
        case OpGetStoredDefault:
            return AnswerPosition(output,
                                  ReadStoredTvPosition(context, context->CurrentRequest.Width,
                                                       context->CurrentRequest.Height),
                                  ResultDone);
        case OpGetFactoryDefault:
            return AnswerPosition(output, {0, 0}, ResultDone);
        default:
            return ResultBadOperation;
    }
}

}  // namespace ruziru
