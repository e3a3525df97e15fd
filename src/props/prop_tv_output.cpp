// PropTvOutput (3): monitor modes (0), TV modes (1), or TV modes together with monitor group
// bit 1 (2), as TimingGroupMask.
#include "miniport/settings.h"
#include "miniport/value_names.h"
#include "modes/mode_table.h"
#include "modeset/mode_calls.h"
#include "modeset/mode_programming.h"
#include "props/property_io.h"
#include "props/tv_property.h"
#include "props/tv_property_rules.h"

namespace ruziru {

namespace {

constexpr uint32_t kMonitorOutput = 0;
constexpr uint32_t kTvOutput = 1;
constexpr uint32_t kTvWithMonitorSecond = 2;
constexpr uint32_t kOutputChoices = 3;

// Turns a choice into a group mask. Anything other than 0 and 1 is treated as choice 2, so callers
// check the range first. With a tvGroup of 4, choice 1 gives 4 and choice 2 gives 6, as the second
// monitor group is bit 1.
uint32_t GroupFor(uint32_t value, uint32_t tvGroup) {
    if (value == kMonitorOutput) return kGroupsMonitor;
    if (value == kTvOutput) return tvGroup & ~uint32_t{kGroupMonitorSecond};
    return tvGroup | kGroupMonitorSecond;
}

// The reverse of GroupFor. The TV bits are tested first, because the second monitor bit without a
// TV group still means monitor output, not choice 2.
uint32_t OutputOf(uint32_t group) {
    if ((group & kGroupsTv) == 0) return kMonitorOutput;
    return (group & kGroupMonitorSecond) != 0 ? kTvWithMonitorSecond : kTvOutput;
}

// Whether the current request is still served unchanged under the mask now in force.
bool CurrentRequestStaysValid(TimingContext* context) {
    // Works on a copy, so the current request survives whatever validation writes to it. The rate
    // is cleared so that the check does not depend on the refresh rate now in use.
    ModeRequest request = context->CurrentRequest;
    request.RefreshWord = 0;
    return ValidateMode(context, 0, &request) == RuziruDone;
}

uint32_t SetOutput(TimingContext* context, const void* input, bool test) {
    const uint32_t value = InputValue(input);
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

TvAnswer Output(TimingContext* context) {
    return {OutputOf(context->TimingGroupMask), 0};
}

uint32_t StoreOutput(TimingContext* context, const void* input) {
    const uint32_t value = InputValue(input);
    if (value >= kOutputChoices) return ResultOutOfRange;
    const uint32_t tvGroup = value == kMonitorOutput ? 0 : StoredTvTimingGroup(context);
    WriteNumber(context, kValueTimingGroup, GroupFor(value, tvGroup));
    return ResultDone;
}

TvAnswer StoredOutput(TimingContext* context) {
    return {OutputOf(ReadNumber(context, kValueTimingGroup, kDefaultTimingGroup)), 0};
}

}  // namespace

constinit const TvPropertyDescriptor kTvOutputProperty = {
    .answerBytes = kValueAnswerBytes,
    .readOnly = false,
    .onlyInTvMode = false,
    .applies = nullptr,
    .set = SetOutput,
    .get = Output,
    .range = {kOutputChoices, 0},
    .rangeResult = ResultNotApplicable,
    .store = StoreOutput,
    .stored = StoredOutput,
    .factory = {kMonitorOutput, 0},
};

}  // namespace ruziru
