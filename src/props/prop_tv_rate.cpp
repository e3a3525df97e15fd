// PropTvRate (5): the TV timing family, 1 = 60 Hz, 2 = 50 Hz, in TvTimingGroupMask. Only bit 0
// of a set value counts; the variant is carried over.
#include "modes/mode_table.h"
#include "props/property_handlers.h"
#include "props/property_io.h"
#include "props/tv_property_rules.h"

namespace ruziru {

namespace {

constexpr uint32_t kSixtyHz = 1;
constexpr uint32_t kFiftyHz = 2;
// Serves as the exclusive upper bound of a set and as the range answer. Values 0 to 2 pass, and 0
// selects 50 Hz as 2 does, because its bit 0 is clear.
constexpr uint32_t kRateChoices = 3;
constexpr uint32_t kSixtyHzBit = 1;

// Whatever has no 60 Hz bit reads as 50 Hz, so a group without TV bits does too.
uint32_t RateOf(uint32_t group) {
    return (group & kGroupsTv60) != 0 ? kSixtyHz : kFiftyHz;
}

// The variant is taken from the old group. A value of 2 on group 4 (60 Hz, first variant) has bit
// 0 clear and gives kGroupTv625; a value of 1 keeps it at 4.
uint8_t WithRate(uint32_t value, uint32_t group) {
    return ComposeTvGroup(value & kSixtyHzBit, group & kGroupsTvSecond, group);
}

uint32_t SetRate(TimingContext* context, uint32_t value, bool test) {
    if (value >= kRateChoices) return ResultOutOfRange;
    if (test) return ResultDone;
    // Must be written before FollowTvTimingGroup, which copies this mask into TimingGroupMask.
    context->TvTimingGroupMask = WithRate(value, context->TvTimingGroupMask);
    FollowTvTimingGroup(context);
    return ResultDone;
}

}  // namespace

uint32_t PropTvRate(TimingContext* context, const void* input, void* output, uint32_t outputSize) {
    if (!TvPropertyAvailable(context, input, output)) return ResultNotAvailable;
    if (!TvAnswerFits(input, outputSize, kValueAnswerBytes)) return ResultOutOfRange;
    switch (InputOperation(input)) {
        case OpQuery:
            // Only the query depends on TV timings being allowed. A set made without them still
            // changes TvTimingGroupMask, and FollowTvTimingGroup then returns at once.
            return TvTimingsAllowed(context) ? ResultDone : ResultNotApplicable;
        case OpSet:
            return SetRate(context, InputValue(input), false);
        case OpTestSet:
            return SetRate(context, InputValue(input), true);
        case OpGet:
            return AnswerValue(output, RateOf(context->TvTimingGroupMask), ResultDone);
        case OpGetRange:
            return AnswerValue(output, kRateChoices, ResultNotApplicable);
        case OpStoreDefault:
            // Built on the stored group, not the one in use, so the stored variant survives and
            // the running mode is untouched.
            StoreTvTimingGroup(context, WithRate(InputValue(input), StoredTvTimingGroup(context)));
            return ResultDone;
        case OpGetStoredDefault:
            return AnswerValue(output, RateOf(StoredTvTimingGroup(context)), ResultDone);
        case OpGetFactoryDefault:
            return AnswerValue(output, kSixtyHz, ResultDone);
        default:
            return ResultBadOperation;
    }
}

}  // namespace ruziru
