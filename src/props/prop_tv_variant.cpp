// PropTvVariant (9): the first (0) or second (1) timing variant of the TV family in use, in
// TvTimingGroupMask. A set takes any non-zero value as 1 and is not checked.
#include "modes/mode_table.h"
#include "props/property_io.h"
#include "props/tv_property.h"
#include "props/tv_property_rules.h"

namespace ruziru {

namespace {

constexpr uint32_t kFirstVariant = 0;
constexpr uint32_t kSecondVariant = 1;

uint32_t VariantOf(uint32_t group) {
    return (group & kGroupsTvSecond) != 0 ? kSecondVariant : kFirstVariant;
}

// ComposeTvGroup only tests value for zero, so 7 selects the second variant just as 1 does. The 60
// Hz bits of group keep the family as it was.
uint8_t WithVariant(uint32_t value, uint32_t group) {
    return ComposeTvGroup(group & kGroupsTv60, value, group);
}

bool Applicable(const TimingContext* context) {
    return VariantApplicable(context) != 0;
}

// A test set succeeds without consulting Applicable; a caller learns whether the variant matters
// from OpQuery.
uint32_t SetVariant(TimingContext* context, const void* input, bool test) {
    if (test) return ResultDone;
    context->TvTimingGroupMask = WithVariant(InputValue(input), context->TvTimingGroupMask);
    FollowTvTimingGroup(context);
    return ResultDone;
}

// Where the variant makes no difference the answer is 0, even if TvTimingGroupMask holds the
// second variant. The mask itself is left alone, so the choice shows again in a mode where it
// applies.
TvAnswer Variant(TimingContext* context) {
    return {Applicable(context) ? VariantOf(context->TvTimingGroupMask) : kFirstVariant, 0};
}

uint32_t StoreVariant(TimingContext* context, const void* input) {
    StoreTvTimingGroup(context, WithVariant(InputValue(input), StoredTvTimingGroup(context)));
    return ResultDone;
}

// Unlike Variant, this does not depend on the current mode: it reports the stored choice as it is.
TvAnswer StoredVariant(TimingContext* context) {
    return {VariantOf(StoredTvTimingGroup(context)), 0};
}

}  // namespace

constinit const TvPropertyDescriptor kTvVariantProperty = {
    .answerBytes = kValueAnswerBytes,
    .readOnly = false,
    .onlyInTvMode = false,
    .applies = Applicable,
    .set = SetVariant,
    .get = Variant,
    .range = {kSecondVariant, 0},
    .rangeResult = ResultNotApplicable,
    .store = StoreVariant,
    .stored = StoredVariant,
    .factory = {kFirstVariant, 0},
};

}  // namespace ruziru
