// PropTvFlicker (4): the flicker filter level 0 to 3, Tv.Flicker and encoder register 1; only
// TV modes whose format has the filter can change it.
#include "miniport/settings.h"
#include "miniport/value_names.h"
#include "props/property_io.h"
#include "props/tv_property.h"
#include "props/tv_property_rules.h"
#include "tv/encoder_registers.h"

namespace ruziru {

namespace {

constexpr uint32_t kHighestLevel = 3;
constexpr uint32_t kLevelMask = 3;
constexpr uint32_t kDefaultLevel = 1;

// Serves as the descriptor's applies check and also gates SetFlicker and Flicker, so a query, a
// set and a get agree on when the filter exists.
bool Filtered(const TimingContext* context) {
    return FlickerApplicable(context) != 0;
}

// Applicability is tested before the range, so level 9 in a mode without the filter answers
// ResultNotApplicable, not ResultOutOfRange.
uint32_t SetFlicker(TimingContext* context, const void* input, bool test) {
    const uint32_t value = InputValue(input);
    if (!Filtered(context)) return ResultNotApplicable;
    if (value > kHighestLevel) return ResultOutOfRange;
    if (test) return ResultDone;
    context->Tv.Flicker = static_cast<uint8_t>(value);
    TvDirectWrite(context, kEncoderFlicker, context->Tv.Flicker);
    return ResultDone;
}

// Without the filter this reports level 1, whatever Tv.Flicker still holds from an earlier mode.
TvAnswer Flicker(TimingContext* context) {
    return {Filtered(context) ? context->Tv.Flicker & kLevelMask : kDefaultLevel, 0};
}

// Does not ask Filtered, so a default can be stored in any mode. The mask keeps the low two bits:
// 5 is stored as 1.
uint32_t StoreFlicker(TimingContext* context, const void* input) {
    WriteNumber(context, kValueTvFlickerFilter, InputValue(input) & kLevelMask);
    return ResultDone;
}

TvAnswer StoredFlicker(TimingContext* context) {
    return {ReadNumber(context, kValueTvFlickerFilter, kDefaultLevel), 0};
}

}  // namespace

constinit const TvPropertyDescriptor kTvFlickerProperty = {
    .answerBytes = kValueAnswerBytes,
    .readOnly = false,
    .onlyInTvMode = false,
    .applies = Filtered,
    .set = SetFlicker,
    .get = Flicker,
    .range = {kHighestLevel, 0},
    .rangeResult = ResultNotApplicable,
    .store = StoreFlicker,
    .stored = StoredFlicker,
    .factory = {kDefaultLevel, 0},
};

}  // namespace ruziru
