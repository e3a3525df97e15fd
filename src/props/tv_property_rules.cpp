/*
 * Decides when a TV property can be served and carries a changed TV timing group to the places
 * that depend on it. The checks draw on the encoder flag, the caller's buffers, the allowed groups
 * and the table row of the current mode. For a group change, ComposeTvGroup builds the mask,
 * FollowTvTimingGroup brings the active mask and mode into line, and StoreTvTimingGroup does the
 * same for the stored numbers.
 */
#include "props/tv_property_rules.h"

#include "miniport/settings.h"
#include "miniport/value_names.h"
#include "modes/mode_table.h"
#include "modeset/mode_programming.h"
#include "props/property_io.h"
#include "tv/encoder_registers.h"

namespace ruziru {

namespace {

// 0xC3 has bits 2 to 5 clear, so masking with it drops the TV groups and keeps the rest.
constexpr uint8_t kKeptGroupBits = 0xC3;  // the monitor bits and the two unused high bits
constexpr uint8_t kFlickerFormats[] = {2, 4, 5};
constexpr uint32_t kDefaultTvTimingGroup = 4;

// The index is checked against the table size, so callers must expect nullptr; FlickerApplicable
// and VariantApplicable rely on CurrentModeIsTv having ruled it out.
const ModeEntry* CurrentRow(const TimingContext* context) {
    if (context->CurrentModeIndex >= kModeRows) return nullptr;
    return &ModeTable[context->CurrentModeIndex];
}

bool HasBoth(uint8_t group, uint8_t pair) {
    return (group & pair) == pair;
}

}  // namespace

// input is tested first because InputOperation reads from it. A missing output is accepted for
// operations that return no data, such as a set.
bool TvPropertyAvailable(const TimingContext* context, const void* input, const void* output) {
    if ((context->DisplayFlags & RUZIRU_DISPLAY_TV_ENCODER) == 0 || input == nullptr) return false;
    return output != nullptr || !AnswersInOutput(InputOperation(input));
}

bool TvAnswerFits(const void* input, uint32_t outputSize, uint32_t answerBytes) {
    return !AnswersInOutput(InputOperation(input)) || AnswerFits(outputSize, answerBytes);
}

bool TvTimingsAllowed(const TimingContext* context) {
    return (context->TimingGroupMask & kGroupsTv) != 0;
}

// sixtyHz and second count as true for any non-zero value, so callers can pass masked group bits
// without shifting them down.
uint8_t ComposeTvGroup(uint32_t sixtyHz, uint32_t second, uint32_t old) {
    uint8_t bit;
    if (sixtyHz != 0)
        bit = second != 0 ? kGroupTv525 : kGroupTv600;
    else
        bit = second != 0 ? kGroupTv625All : kGroupTv625;
    return static_cast<uint8_t>((old & kKeptGroupBits) | bit);
}

bool CurrentModeIsTv(const TimingContext* context) {
    const ModeEntry* row = CurrentRow(context);
    return row != nullptr && IsTvRow(*row);
}

uint32_t FlickerApplicable(const TimingContext* context) {
    if (!CurrentModeIsTv(context)) return 0;
    // The format is the low byte of Flags; the cast drops the higher bits before the comparison.
    const uint8_t format = static_cast<uint8_t>(CurrentRow(context)->Flags);
    for (uint8_t filtered : kFlickerFormats)
        if (format == filtered) return 1;
    return 0;
}

uint32_t VariantApplicable(const TimingContext* context) {
    if (!CurrentModeIsTv(context)) return 0;
    const uint8_t group = CurrentRow(context)->Group;
    // A row that carries both bits of a family matches either variant, so choosing one would
    // change nothing.
    return HasBoth(group, kGroupsTv50) || HasBoth(group, kGroupsTv60) ? 0 : 1;
}

// Callers update the context before this call, so a write skipped here still leaves the new value
// in Tv.
void TvDirectWrite(TimingContext* context, uint8_t reg, uint8_t value) {
    if (TvTimingsAllowed(context) && context->TvOverrideActive == 0)
        EncoderWrite(context, reg, value);
}

void FollowTvTimingGroup(TimingContext* context) {
    // With monitor modes only, the choice just waits in TvTimingGroupMask, where SetOutput picks
    // it up when TV output is turned on.
    if (!TvTimingsAllowed(context)) return;
    context->TimingGroupMask = static_cast<uint8_t>((context->TimingGroupMask & kKeptGroupBits) |
                                                    context->TvTimingGroupMask);
    RematchCurrentMode(context);
}

// "TimingGroup" keeps its monitor bits, as TimingGroupMask does in FollowTvTimingGroup:
// replacing it whole would turn a stored "TV with monitor group 2" choice into plain TV.
void StoreTvTimingGroup(TimingContext* context, uint8_t group) {
    WriteNumber(context, kValueTvTimingGroup, group);
    const uint32_t stored = ReadNumber(context, kValueTimingGroup, kDefaultTimingGroup);
    // A stored monitor-only choice is left alone, or storing a rate would switch the default to
    // TV. Otherwise only the TV bits change: stored 0x06 with group 0x08 becomes 0x02 | 0x08 =
    // 0x0A.
    if ((stored & kGroupsTv) != 0)
        WriteNumber(context, kValueTimingGroup, (stored & kKeptGroupBits) | (group & kGroupsTv));
}

}  // namespace ruziru

namespace ruziru {

// StoreRate and StoreVariant each rebuild the group from this value, which lets one be stored
// without losing the other.
uint32_t StoredTvTimingGroup(TimingContext* context) {
    return ReadNumber(context, kValueTvTimingGroup, kDefaultTvTimingGroup);
}

}  // namespace ruziru
