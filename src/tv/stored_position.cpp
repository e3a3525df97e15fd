/*
 * Converts a picture position between two signed coordinates and one 32-bit number, and stores
 * that number as text per width and height. Reading and writing must keep the same value name,
 * base and depth field, or a written position is not found again.
 */
#include "tv/stored_position.h"

#include "miniport/number_text.h"
#include "miniport/settings.h"
#include "miniport/value_names.h"

namespace ruziru {

namespace {
constexpr int32_t kPositionBase = 16;

int32_t Clamp(int32_t value, int32_t limit) {
    if (value < -limit) return -limit;
    if (value > limit) return limit;
    return value;
}
}  // namespace

// Masking X keeps the sign bits of a negative value out of Y's half: (-1, 2) packs to 0x0002FFFF.
uint32_t PackTvPosition(TvPosition position) {
    return (static_cast<uint32_t>(position.X) & 0xFFFF) |
           (static_cast<uint32_t>(position.Y) & 0xFFFF) << 16;
}

// The int16_t casts restore the sign, so 0x0002FFFF gives back (-1, 2).
TvPosition UnpackTvPosition(uint32_t packed) {
    return {static_cast<int16_t>(packed & 0xFFFF), static_cast<int16_t>(packed >> 16)};
}

TvPosition ReadStoredTvPosition(TimingContext* context, uint32_t width, uint32_t height) {
    char text[kTextValueBytes];
    if (ReadModeText(context, kValueTvPos, text, width, height, kSharedDepthField, 0) != 0)
        return {0, 0};
    TvPosition stored = UnpackTvPosition(static_cast<uint32_t>(ParseNumber(text, kPositionBase)));
    return {Clamp(stored.X, kTvPositionLimitX), Clamp(stored.Y, kTvPositionLimitY)};
}

uint32_t WriteStoredTvPosition(TimingContext* context, uint32_t width, uint32_t height,
                               TvPosition position) {
    char text[kNumberTextBytes];
    FormatNumber(text, PackTvPosition(position), kPositionBase);
    return WriteModeText(context, kValueTvPos, text, width, height, kSharedDepthField, 0);
}

}  // namespace ruziru
