/*
 * Brings Tv in line with the mode table row and loads the encoder from it.
 */
#include "tv/tv_mode.h"

#include "modes/mode_table.h"
#include "tv/encoder_control.h"
#include "tv/stored_position.h"

namespace ruziru {

namespace {
constexpr uint8_t kFormatCodeBits = 0x07;
}

void UpdateTvForMode(TimingContext* context, uint32_t row) {
    if (row >= kModeRows) return;
    const ModeEntry& entry = ModeTable[row];
    TvSettings& tv = context->Tv;
    if (IsTvRow(entry)) {
        tv.Enabled = 1;
        tv.FormatCode = static_cast<uint8_t>(entry.Flags & kFormatCodeBits);
        TvPosition position = ReadStoredTvPosition(context, entry.Width, entry.Height);
        tv.PositionX = position.X;
        tv.PositionY = position.Y;
    } else {
        // Format and position keep their earlier values here.
        tv.Enabled = 0;
    }
    // Tv is updated even under the override, because SetOverride loads it when the override ends.
    if (context->TvOverrideActive == 0) ApplyTvSettings(context, tv, kFullLoad);
}

}  // namespace ruziru
