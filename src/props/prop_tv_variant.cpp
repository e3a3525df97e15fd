// PropTvVariant (9): the first (0) or second (1) timing variant of the TV family in use, in
// TvTimingGroupMask. A set takes any non-zero value as 1 and is not checked.
#include "modes/mode_table.h"
#include "props/property_handlers.h"
#include "props/property_io.h"
#include "props/tv_property_rules.h"

namespace ruziru {

namespace {

constexpr uint32_t kFirstVariant = 0;
constexpr uint32_t kSecondVariant = 1;

// kGroupsTvSecond holds the second-variant bit of both families, so the test needs no look at the
// family.
uint32_t VariantOf(uint32_t group) {
    return (group & kGroupsTvSecond) != 0 ? kSecondVariant : kFirstVariant;
}

// The counterpart of WithRate: here the family comes from the old group and the variant from the
// value. A value of 1 on group 4 (60 Hz, first variant) gives kGroupTv525.
uint8_t WithVariant(uint32_t value, uint32_t group) {
    return ComposeTvGroup(group & kGroupsTv60, value, group);
}

}  // namespace

uint32_t PropTvVariant(TimingContext* context, const void* input, void* output,
                       uint32_t outputSize) {
    if (!TvPropertyAvailable(context, input, output)) return ResultNotAvailable;
    if (!TvAnswerFits(input, outputSize, kValueAnswerBytes)) return ResultOutOfRange;
    switch (InputOperation(input)) {
        case OpQuery:
            return VariantApplicable(context) != 0 ? ResultDone : ResultNotApplicable;
        // No value can be refused, since WithVariant takes each non-zero one as the second
        // variant.
        case OpTestSet:
            return ResultDone;
        case OpSet:
            context->TvTimingGroupMask = WithVariant(InputValue(input), context->TvTimingGroupMask);
            FollowTvTimingGroup(context);
            return ResultDone;
        case OpGet: {
            // When the current mode is no TV mode, or belongs to both variants of a family, the
            // answer is the first variant whatever the mask holds. A get can therefore answer 0
            // right after a set of 1.
            const uint32_t variant = VariantApplicable(context) != 0
                                         ? VariantOf(context->TvTimingGroupMask)
                                         : kFirstVariant;
            return AnswerValue(output, variant, ResultDone);
        }
        case OpGetRange:
            // The highest variant number, not a count.
            return AnswerValue(output, kSecondVariant, ResultNotApplicable);
        case OpStoreDefault:
            StoreTvTimingGroup(context,
                               WithVariant(InputValue(input), StoredTvTimingGroup(context)));
            return ResultDone;
        case OpGetStoredDefault:
            // Unlike OpGet, this does not depend on the current mode.
            return AnswerValue(output, VariantOf(StoredTvTimingGroup(context)), ResultDone);
        case OpGetFactoryDefault:
            return AnswerValue(output, kFirstVariant, ResultDone);
        default:
            return ResultBadOperation;
    }
}

}  // namespace ruziru
