// Programming a TvSettings block into the TV encoder, stepping the picture position and
// sensing the TV connection.
#pragma once

#include <cstdint>

#include "ruziru/ruziru.h"

namespace ruziru {

// keepPosition values of ApplyTvSettings and StepTvPosition.
inline constexpr uint32_t kFullLoad = 0;      // re-centre, step to the position, pulse register 3
inline constexpr uint32_t kKeepPosition = 1;  // step from where the encoder has the picture

// Sense results of SenseTvConnection.
inline constexpr uint32_t kSenseFirst = 0x1;   // bit 1 of register 9 read 0
inline constexpr uint32_t kSenseSecond = 0x2;  // bits 2 and 3 of register 9 read 0

void ApplyTvSettings(TimingContext* context, const TvSettings& settings, uint32_t keepPosition);
// Moves the picture to the settings' PositionX and PositionY and records it in TvAppliedX and
// TvAppliedY.
void StepTvPosition(TimingContext* context, const TvSettings& settings, uint32_t keepPosition);
// 0 to 3: kSenseFirst and kSenseSecond.
uint32_t SenseTvConnection(TimingContext* context);

}  // namespace ruziru
