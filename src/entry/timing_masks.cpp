/*
 * Loads the three mode masks from the settings store, adjusts them to the displays found, and
 * reports the resulting TV state to the miniport. DisplayFlags must already be set.
 */
#include "entry/timing_masks.h"

#include "miniport/miniport_requests.h"
#include "miniport/settings.h"
#include "miniport/value_names.h"
#include "modes/mode_table.h"

namespace ruziru {

namespace {
constexpr uint32_t kDefaultTimingMask = 0xC0;
constexpr uint32_t kDefaultTv50HzGroup = 0x10;
constexpr uint32_t kDefaultTv60HzGroup = 0x04;
constexpr uint8_t kKeepAllButTvBits = 0xF9;

uint8_t LowByte(uint32_t value) {
    return static_cast<uint8_t>(value);
}
}  // namespace

void LoadTimingMasks(TimingContext* context) {
    // Read before UpdateBoardState below rewrites the state. A failed read gives 0 and so the 60
    // Hz default.
    uint32_t tvDefault =
        (ReadBoardState(context) & kStateTv50Hz) != 0 ? kDefaultTv50HzGroup : kDefaultTv60HzGroup;
    // Only the low byte counts: a stored 0x103 becomes 0x03.
    context->TimingGroupMask = LowByte(ReadNumber(context, kValueTimingGroup, kDefaultTimingGroup));
    context->AttributeMask = LowByte(ReadNumber(context, kValueTimingMask, kDefaultTimingMask));
    context->TvTimingGroupMask = LowByte(ReadNumber(context, kValueTvTimingGroup, tvDefault));

    // Without a monitor only the TV timings can be shown, encoder or not.
    if ((context->DisplayFlags & RUZIRU_DISPLAY_MONITOR) == 0)
        context->TimingGroupMask = context->TvTimingGroupMask;

    uint8_t state = 0;
    // Tests the mask after the replacement above, so a missing monitor can turn this bit on.
    if ((context->TimingGroupMask & kGroupsTv) != 0) state |= kStateTvAllowed;
    if ((context->TvTimingGroupMask & kGroupsTv50) != 0) state |= kStateTv50Hz;
    UpdateBoardState(context, kKeepAllButTvBits, state);
}

}  // namespace ruziru
