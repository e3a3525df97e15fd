// The refresh choice within a resolution, and the per-mode refresh the settings store keeps.
#include "miniport/number_text.h"
#include "miniport/settings.h"
#include "miniport/value_names.h"
#include "modes/matching.h"
#include "modes/mode_table.h"

namespace ruziru {

namespace {

// Tests the conservative attribute only because the caller has already added that bit to
// AttributeMask; a HorizontalLimit of 0 rejects no row.
bool ConservativeRowAllowed(const TimingContext* context, uint32_t row, uint32_t depth) {
    return ValidateEntry(context, row, depth) != 0 && ExceedsHorizontalLimit(context, row) == 0;
}

}  // namespace

uint32_t ChooseRefresh(TimingContext* context, uint32_t startRow, uint32_t depth,
                       uint32_t refreshWord) {
    if (startRow >= kModeRows) return startRow;
    const bool conservative = (refreshWord & RUZIRU_REFRESH_CONSERVATIVE) != 0;
    const uint32_t wish = refreshWord & kRefreshWishMask;
    const uint8_t savedMask = context->AttributeMask;
    // ValidateEntry reads the mask from the context, so the bit is set there for the walk. With
    // mask 0xC0, monitor rows at 640x480 and a wish of 90, the 85 and 90 Hz rows (0xC1) fail and
    // 75 Hz is chosen.
    if (conservative) context->AttributeMask = savedMask | kAttributeConservative;

    const ModeEntry& start = ModeTable[startRow];
    uint32_t chosen = startRow;
    for (uint32_t row = startRow; row < kModeRows && SameResolution(ModeTable[row], start); ++row) {
        // Refresh never decreases within a resolution, so no later row can qualify.
        if (ModeTable[row].Refresh > wish) break;
        const bool allowed = conservative ? ConservativeRowAllowed(context, row, depth)
                                          : ValidateEntry(context, row, depth) != 0;
        if (allowed) chosen = row;
    }

    // Without this, later row tests would still demand the conservative bit.
    context->AttributeMask = savedMask;
    return chosen;
}

uint32_t StoredRefresh(TimingContext* context, const ModeRequest& request) {
    char text[kTextValueBytes];
    ReadModeText(context, kValueRefreshRate, text, request.Width, request.Height,
                 request.BitsPerPixel, 0);
    const int32_t stored = ParseNumber(text, 10);
    // The fallback is the whole word, bit 12 included.
    return stored > 0 ? static_cast<uint32_t>(stored) : request.RefreshWord;
}

}  // namespace ruziru
