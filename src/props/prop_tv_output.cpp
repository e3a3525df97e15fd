// PropTvOutput (3): monitor modes (0), TV modes (1), or TV modes together with monitor group
// bit 1 (2), as TimingGroupMask.
#include "miniport/settings.h"
#include "miniport/value_names.h"
#include "modes/mode_table.h"
#include "modeset/mode_calls.h"
#include "modeset/mode_programming.h"
#include "props/property_handlers.h"
#include "props/property_io.h"
#include "props/tv_property_rules.h"

namespace ruziru {

namespace {

constexpr uint32_t kMonitorOutput = 0;
constexpr uint32_t kTvOutput = 1;
constexpr uint32_t kTvWithMonitorSecond = 2;
constexpr uint32_t kOutputChoices = 3;

uint32_t GroupFor(uint32_t value, uint32_t tvGroup) {
    if (value == kMonitorOutput) return kGroupsMonitor;
    if (value == kTvOutput) return tvGroup & ~uint32_t{kGroupMonitorSecond};
    return tvGroup | kGroupMonitorSecond;
}

uint32_t OutputOf(uint32_t group) {
    if ((group & kGroupsTv) == 0) return kMonitorOutput;
    return (group & kGroupMonitorSecond) != 0 ? kTvWithMonitorSecond : kTvOutput;
}

// Whether the current request is still served unchanged under the mask now in force.
bool CurrentRequestStaysValid(TimingContext* context) {
    ModeRequest request = context->CurrentRequest;
    request.RefreshWord = 0;
    return ValidateMode(context, 0, &request) == RuziruDone;
}

uint32_t SetOutput(TimingContext* context, uint32_t value, bool test) {
    if (value >= kOutputChoices) return ResultOutOfRange;
    const uint8_t old = context->TimingGroupMask;
    context->TimingGroupMask = static_cast<uint8_t>(GroupFor(value, context->TvTimingGroupMask));
    // Choice 2 is not validated: under it every resolution keeps a row (the monitor-only ones
    // are in group 2, the others have a row in every TV group).
    if (value != kTvWithMonitorSecond && !CurrentRequestStaysValid(context)) {
        context->TimingGroupMask = old;
        return ResultNotApplicable;
    }
    if (test) {
        context->TimingGroupMask = old;
        return ResultDone;
    }
    RematchCurrentMode(context);
    return ResultDone;
}

uint32_t StoreOutput(TimingContext* context, uint32_t value) {
    if (value >= kOutputChoices) return ResultOutOfRange;
    const uint32_t tvGroup = value == kMonitorOutput ? 0 : StoredTvTimingGroup(context);
    WriteNumber(context, kValueTimingGroup, GroupFor(value, tvGroup));
    return ResultDone;
}

}  // namespace

uint32_t PropTvOutput(TimingContext* context, const void* input, void* output,
                      uint32_t outputSize) {
    if (!TvPropertyAvailable(context, input, output)) return ResultNotAvailable;
    if (!TvAnswerFits(input, outputSize, kValueAnswerBytes)) return ResultOutOfRange;
    switch (InputOperation(input)) {
        case OpQuery:
            return ResultDone;
        case OpSet:
            return SetOutput(context, InputValue(input), false);
        case OpTestSet:
            return SetOutput(context, InputValue(input), true);
        case OpGet:
            return AnswerValue(output, OutputOf(context->TimingGroupMask), ResultDone);
        case OpGetRange:
            return AnswerValue(output, kOutputChoices, ResultNotApplicable);
        case OpStoreDefault:
            return StoreOutput(context, InputValue(input));
        case OpGetStoredDefault:
            return AnswerValue(
                output, OutputOf(ReadNumber(context, kValueTimingGroup, kDefaultTimingGroup)),
                ResultDone);
        case OpGetFactoryDefault:
            return AnswerValue(output, kMonitorOutput, ResultDone);
        default:
            return ResultBadOperation;
    }
}

}  // namespace ruziru
