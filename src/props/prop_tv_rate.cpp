// PropTvRate (5): the TV timing family, 1 = 60 Hz, 2 = 50 Hz, in TvTimingGroupMask. Only bit 0
// of a set value counts; the variant is carried over.
#include "modes/mode_table.h"
#include "props/property_io.h"
#include "props/tv_property.h"
#include "props/tv_property_rules.h"

namespace ruziru {

namespace {

constexpr uint32_t kSixtyHz = 1;
constexpr uint32_t kFiftyHz = 2;
constexpr uint32_t kRateChoices = 3;
constexpr uint32_t kSixtyHzBit = 1;

// Any group without a 60 Hz bit counts as 50 Hz, including a group of 0.
uint32_t RateOf(uint32_t group) {
    return (group & kGroupsTv60) != 0 ? kSixtyHz : kFiftyHz;
}

// Bit 0 alone picks the family: 1 gives 60 Hz, while 2 and 0 both give 50 Hz. The second-variant
// bits of group are passed on so that a rate change does not reset the variant.
uint8_t WithRate(uint32_t value, uint32_t group) {
    return ComposeTvGroup(value & kSixtyHzBit, group & kGroupsTvSecond, group);
}

uint32_t SetRate(TimingContext* context, const void* input, bool test) {
    const uint32_t value = InputValue(input);
    if (value >= kRateChoices) return ResultOutOfRange;
    if (test) return ResultDone;
    // The mask has to be updated before FollowTvTimingGroup, which copies it into TimingGroupMask
    // and matches the current mode again.
    context->TvTimingGroupMask = WithRate(value, context->TvTimingGroupMask);
    FollowTvTimingGroup(context);
    return ResultDone;
}

TvAnswer Rate(TimingContext* context) {
    return {RateOf(context->TvTimingGroupMask), 0};
}

// Starts from the stored group, not the one in the context, so the stored variant survives and a
// live change that was never stored does not leak into the defaults.
uint32_t StoreRate(TimingContext* context, const void* input) {
    StoreTvTimingGroup(context, WithRate(InputValue(input), StoredTvTimingGroup(context)));
    return ResultDone;
}

TvAnswer StoredRate(TimingContext* context) {
    return {RateOf(StoredTvTimingGroup(context)), 0};
}

bool Allowed(const TimingContext* context) {
    return TvTimingsAllowed(context);
}

}  // namespace

constinit const TvPropertyDescriptor kTvRateProperty = {
    .answerBytes = kValueAnswerBytes,
    .readOnly = false,
    .onlyInTvMode = false,
    .applies = Allowed,
    .set = SetRate,
    .get = Rate,
    .range = {kRateChoices, 0},
    .rangeResult = ResultNotApplicable,
    .store = StoreRate,
    .stored = StoredRate,
    .factory = {kSixtyHz, 0},
};

}  // namespace ruziru
