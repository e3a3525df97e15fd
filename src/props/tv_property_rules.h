// What the TV properties have in common: the encoder check, the timing-group composition, the
// applicability of the current mode, and the direct write of one encoder register.
#pragma once

#include <cstdint>

#include "ruziru/ruziru.h"

namespace ruziru {

// The second variant of either TV family.
inline constexpr uint8_t kGroupsTvSecond = 0x28;

// false without a TV encoder, without an input record, or without an output area for an
// operation that answers: the TV property then answers 0 and does nothing.
bool TvPropertyAvailable(const TimingContext* context, const void* input, const void* output);
// false when the operation answers and its answer of answerBytes does not fit the declared
// output area: the TV property then answers 4 and does nothing.
bool TvAnswerFits(const void* input, uint32_t outputSize, uint32_t answerBytes);

// TimingGroupMask has a TV bit.
bool TvTimingsAllowed(const TimingContext* context);

// (old AND 0xC3) OR the one TV bit of the family (sixtyHz) and variant (second).
uint8_t ComposeTvGroup(uint32_t sixtyHz, uint32_t second, uint32_t old);

// The current mode is a TV mode; before the first mode set there is none, and that counts as a
// monitor mode.
bool CurrentModeIsTv(const TimingContext* context);
// 1 when the current TV mode's format code (2, 4 or 5) has a flicker filter.
uint32_t FlickerApplicable(const TimingContext* context);
// 1 when the current TV mode belongs to one variant of its family, not to both.
uint32_t VariantApplicable(const TimingContext* context);

// Writes one changed Tv byte to its encoder register at once, unless TV timings are not allowed
// or the override is in force; the encoder then gets it at the next full load.
void TvDirectWrite(TimingContext* context, uint8_t reg, uint8_t value);

// After a change of TvTimingGroupMask: with TV timings allowed, TimingGroupMask takes the new
// TV group and the current mode is matched again under it.
void FollowTvTimingGroup(TimingContext* context);

// The stored start-up group after a family or variant change: "TvTimingGroup" becomes the new
// group, and "TimingGroup" follows it when it holds a TV group.
void StoreTvTimingGroup(TimingContext* context, uint8_t group);
// The stored "TvTimingGroup", 4 (60 Hz, first variant) when none is stored.
uint32_t StoredTvTimingGroup(TimingContext* context);

}  // namespace ruziru
