// PropTvBrightness (8): brightness 0 to 29, held in Tv.Brightness as the encoder's register 4
// value 51 to 80. A register value below 51 (stored by another hand) answers as a negative
// brightness.
#include "miniport/settings.h"
#include "miniport/value_names.h"
#include "props/property_io.h"
#include "props/tv_property.h"
#include "props/tv_property_rules.h"
#include "tv/encoder_registers.h"

namespace ruziru {

namespace {

constexpr uint32_t kHighestBrightness = 29;
constexpr uint32_t kRegisterOffset = 51;  // register value of brightness 0
constexpr uint32_t kDefaultRegisterValue = 69;
constexpr uint32_t kFactoryBrightness = 18;  // kDefaultRegisterValue - kRegisterOffset

// The value is unsigned, so a negative input arrives as a huge number and fails the one upper
// check. A test request gets the same range check but returns before the context or the encoder
// changes.
uint32_t SetBrightness(TimingContext* context, const void* input, bool test) {
    const uint32_t value = InputValue(input);
    if (value > kHighestBrightness) return ResultOutOfRange;
    if (test) return ResultDone;
    // The check above caps the sum at 29 + 51 = 80, so the cast to a byte loses nothing.
    context->Tv.Brightness = static_cast<uint8_t>(value + kRegisterOffset);
    TvDirectWrite(context, kEncoderBrightness, context->Tv.Brightness);
    return ResultDone;
}

// The subtraction wraps as unsigned: a register value of 50 gives 0xFFFFFFFF, which reads as -1
// when taken as signed.
TvAnswer Brightness(TimingContext* context) {
    return {context->Tv.Brightness - kRegisterOffset, 0};
}

// Keeps the register value, not the brightness: 10 is written as 61. Tv.Brightness and the encoder
// stay as they are.
uint32_t StoreBrightness(TimingContext* context, const void* input) {
    const uint32_t value = InputValue(input);
    if (value > kHighestBrightness) return ResultOutOfRange;
    WriteNumber(context, kValueTvBrightness, value + kRegisterOffset);
    return ResultDone;
}

TvAnswer StoredBrightness(TimingContext* context) {
    return {ReadNumber(context, kValueTvBrightness, kDefaultRegisterValue) - kRegisterOffset, 0};
}

bool Allowed(const TimingContext* context) {
    return TvTimingsAllowed(context);
}

}  // namespace

// Range and factory values are brightnesses, because the handlers add or remove the register
// offset themselves.
constinit const TvPropertyDescriptor kTvBrightnessProperty = {
    .answerBytes = kValueAnswerBytes,
    .readOnly = false,
    .onlyInTvMode = false,
    .applies = Allowed,
    .set = SetBrightness,
    .get = Brightness,
    .range = {kHighestBrightness, 0},
    .rangeResult = ResultNotApplicable,
    .store = StoreBrightness,
    .stored = StoredBrightness,
    .factory = {kFactoryBrightness, 0},
};

}  // namespace ruziru
